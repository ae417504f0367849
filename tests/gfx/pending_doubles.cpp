// Stand-ins for functions other modules are still writing.
#include "platform/host.h"

namespace plat {
static Host* theHost;
void setHost(Host* h) { theHost = h; }
Host* host() { return theHost; }
}  // namespace plat
