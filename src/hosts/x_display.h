// The X display under the SDL window: losing it ends the program at once.
// Apart, so that Xlib's macros stay out of the host.
#pragma once

struct SDL_Window;

namespace plat {

void watchXDisplay();

// The descriptor of the window's connection to its X server, -1 when the
// window is not on X.
int xDisplayFd(SDL_Window* window);

}  // namespace plat
