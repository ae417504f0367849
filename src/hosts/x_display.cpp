#include "hosts/x_display.h"

#include <signal.h>

#include "platform/host.h"

// Last: their macros (None among them) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace plat {

namespace {

// Xlib's own handler exits, and the exit handlers would tear SDL down
// against the dead connection, which then waits for an answer for ever.
int onDisplayLost(Display* display) { displayLost(DisplayString(display)); }

// A write to a closed X connection raises SIGPIPE, whose default would end
// the program before Xlib reports the loss. Caught rather than ignored, so
// that commands the program starts get the default back when they exec.
void onBrokenPipe(int) {}

}  // namespace

void watchXDisplay() {
    struct sigaction sa {};
    sa.sa_handler = onBrokenPipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
    XSetIOErrorHandler(onDisplayLost);
}

int xDisplayFd(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

}  // namespace plat
