// The status strip and the corner window with its minimise button.
#include "views/misc.h"

#include "input/input.h"
#include "platform/resource.h"
#include "shell/quillbex.h"

// Holds the procedures of two small windows. The strip draws nothing and passes a left click to
// the input line. The corner window shows two 18-pixel buttons side by side: a press captures the
// mouse and selects the pressed picture, and the release drops the capture, minimises the main
// window if it lies over the first button and shows both buttons up again.
static plat::Rect miscRect;

static plat::Rect misc2Rect;
static plat::Bitmap* buttonPictures[4];
// 0 or 1 here and 2 or 3 in restoreButtonState, matching the order of kButtonPictureNames, so a
// state indexes buttonPictures directly.
static int16_t minimizeButtonState;
static int16_t restoreButtonState;

// The caption-button pictures: minimise and restore, up and pressed.
static const char* const kButtonPictureNames[4] = {"OBM_REDUCE", "OBM_REDUCED", "OBM_RESTORE", "OBM_RESTORED"};
constexpr int kButtonSize = 18;

static void PaintEmpty(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    // The empty pair marks the window as painted; without it the system would go on sending paint
    // messages.
    plat::beginPaint(wnd, &ps);
    plat::endPaint(wnd, &ps);
}

int32_t MISCWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate: miscRect = plat::clientRect(wnd); return 0;
        case plat::MsgPaint: PaintEmpty(wnd); return 0;
        case plat::MsgLButtonDown: ClickInputLine(); return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

static void PaintButtons(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    plat::Dc* mem = plat::createMemoryDc(dc);
    plat::Bitmap* old = plat::selectBitmap(mem, buttonPictures[minimizeButtonState]);
    plat::bitBlt(dc, 0, 0, kButtonSize, kButtonSize, mem, 0, 0, plat::Rop::Copy);
    plat::selectBitmap(mem, buttonPictures[restoreButtonState]);
    plat::bitBlt(dc, kButtonSize, 0, kButtonSize, kButtonSize, mem, 0, 0, plat::Rop::Copy);
    // Puts the DC's own bitmap back, so that no button picture is still selected when the DC is
    // deleted.
    plat::selectBitmap(mem, old);
    plat::deleteDc(mem);
    plat::endPaint(wnd, &ps);
}

// Coordinates as unsigned words: a captured release left of or above the
// window comes out large and misses both buttons.
static bool OverMinimize(uint16_t x, uint16_t y) { return x < kButtonSize && y < kButtonSize; }
static bool OverRestore(uint16_t x, uint16_t y) { return x >= kButtonSize && x < 2 * kButtonSize && y < kButtonSize; }

static void ButtonDown(plat::Wnd* wnd, uint16_t x, uint16_t y) {
    // With the capture the release arrives here even if the pointer has left the window, so
    // ButtonUp can raise the button again.
    plat::setCapture(wnd);
    if (OverMinimize(x, y))
        minimizeButtonState = 1;
    else if (OverRestore(x, y))
        restoreButtonState = 3;
    plat::invalidate(wnd, nullptr, false);
}

static void ButtonUp(plat::Wnd* wnd, uint16_t x, uint16_t y) {
    plat::releaseCapture();
    if (OverMinimize(x, y)) plat::showWindow(hWndMain, plat::Show::Minimize);
    minimizeButtonState = 0;
    restoreButtonState = 2;
    plat::invalidate(wnd, nullptr, false);
}

int32_t MISC2WNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate:
            misc2Rect = plat::clientRect(wnd);
            for (int i = 0; i < 4; ++i) buttonPictures[i] = plat::loadBitmap(hInstMain, kButtonPictureNames[i]);
            minimizeButtonState = 0;
            restoreButtonState = 2;
            return 0;
        case plat::MsgDestroy:
            // By reference, so that the array entries themselves become null.
            for (plat::Bitmap*& picture : buttonPictures) {
                plat::deleteBitmap(picture);
                picture = nullptr;
            }
            return 0;
        case plat::MsgPaint: PaintButtons(wnd); return 0;
        case plat::MsgLButtonDown:
            // As uint16_t a coordinate of -1 becomes 65535, past both the 18 and the 36 that the
            // button tests compare with.
            ButtonDown(wnd, uint16_t(plat::lowWord(lParam)), uint16_t(plat::highWord(lParam)));
            return 0;
        case plat::MsgLButtonUp:
            ButtonUp(wnd, uint16_t(plat::lowWord(lParam)), uint16_t(plat::highWord(lParam)));
            return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}
