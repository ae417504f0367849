// Stand-ins for the host installation and the serial ports' wait list,
// until the real ones join the platform library.
#include "platform/comm.h"
#include "platform/host.h"

namespace plat {

namespace {
Host* installed = nullptr;
}  // namespace

void setHost(Host* h) { installed = h; }
Host* host() { return installed; }

int commWaitFds(int* fds, int max) { return 0; }

}  // namespace plat
