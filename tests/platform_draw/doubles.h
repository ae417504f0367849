// Records what the drawing code reports to the window system.
#pragma once

namespace plat { struct Wnd; }

struct SurfaceChanges {
    int count = 0;
    plat::Wnd* last = nullptr;
};
extern SurfaceChanges surfaceChanges;
