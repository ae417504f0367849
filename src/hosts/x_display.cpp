#include "hosts/x_display.h"

#include "platform/host.h"

// Last: its macros (None among them) would clash with the names above.
#include <X11/Xlib.h>

namespace plat {

namespace {

// Xlib's own handler exits, and the exit handlers would tear SDL down
// against the dead connection, which then waits for an answer for ever.
int onDisplayLost(Display* display) { displayLost(DisplayString(display)); }

}  // namespace

void watchXDisplay() { XSetIOErrorHandler(onDisplayLost); }

}  // namespace plat
