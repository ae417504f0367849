// Records what the drawing code reports to the window system.
#pragma once
#include <vector>

#include "platform/types.h"

namespace plat { struct Wnd; }

struct SurfaceChanges {
    int count = 0;
    plat::Wnd* last = nullptr;
    plat::Rect area;  // the union of the reported rectangles
    std::vector<plat::Rect> rects;  // as reported
};
extern SurfaceChanges surfaceChanges;
