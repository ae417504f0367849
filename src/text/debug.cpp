// The trace facility: printf-style lines kept in a small ring and shown by
// the debug window, all behind the build-time switch UseDebug.
#include "text/debug.h"

#include <cstdarg>
#include <cstdio>

#include "gfx/font.h"
#include "link/console.h"
#include "shell/quillbex.h"
#include "shell/state.h"
#include "text/ringbuf.h"
#include "views/info.h"

namespace {

// Trace lines are formatted into a small text ring, and the window is painted from that ring, not
// from the messages themselves. The window's create handling makes the ring and its destroy
// handling deletes it; in between, DebugMessage adds a line and invalidates the window. The pause
// flag is shared between the mouse handling and DebugMessage.
int16_t debugRing = -1;
int16_t debugPaused = 0;
int16_t debugRaised = 0;
plat::Font* debugFont = nullptr;

void CreateDebug() {
    debugFont = hfntCourierNew9;
    debugPaused = 0;
    debugRaised = 0;
    debugRing = CreateRingBuffer(10, 60);
}

void ToggleRaised(plat::Wnd* wnd) {
    debugRaised = int16_t(!debugRaised);
    if (debugRaised) {
        plat::raiseWindow(wnd);
        return;
    }
    // Lowering uncovers what lay beneath, so the view of the current state is drawn again.
    plat::lowerWindow(wnd);
    if (GetState() == ST_COMM) RefreshConsole();
    if (GetState() == ST_PLAY) ResetInfo();
}

void PaintDebug(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    plat::fillRect(dc, plat::clientRect(wnd), plat::stockBrush(plat::Stock::WhiteBrush));
    RedrawDebug(dc);
    plat::endPaint(wnd, &ps);
}

}  // namespace

void DebugMessage(const char* format, ...) {
    // Lines that come during a pause are dropped, not queued for later.
    if (UseDebug == 0 || debugPaused == 1) return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters and the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    InsertRingCstr(debugRing, buffer);
    // No erase is asked for, since PaintDebug fills the background itself.
    if (hWndDebug) plat::invalidate(hWndDebug, nullptr, false);
}

void RedrawDebug(plat::Dc* dc) { RedrawRing(debugRing, dc, debugFont, 4, 4); }

int32_t DEBUGWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
    case plat::MsgCreate: CreateDebug(); return 0;
    case plat::MsgDestroy:
        DeleteRingBuffer(debugRing);
        debugRing = -1;
        return 0;
    case plat::MsgPaint: PaintDebug(wnd); return 0;
    case plat::MsgLButtonDown: ToggleRaised(wnd); return 0;
    // The capture brings the release here even off the window, so the
    // pause cannot outlast the button.
    case plat::MsgRButtonDown:
        debugPaused = 1;
        plat::setCapture(wnd);
        return 0;
    case plat::MsgRButtonUp:
        debugPaused = 0;
        // The capture may have gone to another window by now, and that one must keep it.
        if (plat::captureWindow() == wnd) plat::releaseCapture();
        return 0;
    default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}
