// The X display under the SDL window: losing it ends the program at once.
// Apart, so that Xlib's macros stay out of the host.
#pragma once

namespace plat {

void watchXDisplay();

}  // namespace plat
