// Stands in for the window system's compositor hook.
#include "doubles.h"

#include "platform/dc_internal.h"

SurfaceChanges surfaceChanges;

namespace plat {
void markSurfaceChanged(Wnd* wnd, const Rect& onSurface) {
    ++surfaceChanges.count;
    surfaceChanges.last = wnd;
    surfaceChanges.area = unite(surfaceChanges.area, onSurface);
    surfaceChanges.rects.push_back(onSurface);
}
}  // namespace plat
