// Stands in for the window system's compositor hook.
#include "doubles.h"

#include "platform/dc_internal.h"

SurfaceChanges surfaceChanges;

namespace plat {
void markSurfaceChanged(Wnd* wnd) {
    ++surfaceChanges.count;
    surfaceChanges.last = wnd;
}
}  // namespace plat
