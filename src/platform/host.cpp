#include "platform/host.h"

namespace plat {

namespace {
Host* current = nullptr;
}  // namespace

void setHost(Host* h) { current = h; }
Host* host() { return current; }

}  // namespace plat
