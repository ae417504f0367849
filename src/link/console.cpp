// The console window: the terminal screen of the dialogue with the modem and
// the remote host, and every character typed into it sent down the line.
#include "link/console.h"

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "link/serial.h"
#include "link/vtemu.h"

namespace {

// 4 columns of row labels, 80 of text, 1 spare; 24 rows, the status line
// half a line below them and half a line spare; 5-pixel margins all round.
constexpr int WidthInChars = 85;
constexpr int HeightInLines = 26;
constexpr int Margins = 10;
constexpr int OutOfSight = -100;

plat::Wnd* consoleWnd = nullptr;
plat::Font* consoleFont = nullptr;
int charWidth = 0;
int lineHeight = 0;

void MeasureFont() {
    plat::Dc* dc = plat::getDc(nullptr);
    plat::Font* previous = plat::selectFont(dc, consoleFont);
    const plat::TextMetrics tm = plat::textMetrics(dc);
    plat::selectFont(dc, previous);
    plat::releaseDc(nullptr, dc);
    charWidth = tm.aveCharWidth;
    lineHeight = tm.height + tm.externalLeading;
}

void CreateConsole(plat::Wnd* wnd) {
    consoleWnd = wnd;
    consoleFont = hfntCourierNew9;
    MeasureFont();
    plat::moveWindow(wnd, 0, 0, WidthInChars * charWidth + Margins, HeightInLines * lineHeight + Margins, true);
    VtInit();
    ResetConsole();
}

// Without the picture the caret is a block of one character cell.
void GainFocus(plat::Wnd* wnd) {
    plat::createCaret(wnd, hbmCaret, charWidth, lineHeight);
    plat::setCaretPos(OutOfSight, OutOfSight);
    plat::showCaret(wnd);
}

void LoseFocus(plat::Wnd* wnd) {
    plat::hideCaret(wnd);
    plat::destroyCaret();
}

void PaintConsole(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    RedrawConsole(dc);
    plat::endPaint(wnd, &ps);
}

// No local echo: the screen shows only what the host sends back.
void SendCharacter(uint16_t code) {
    const uint8_t byte = uint8_t(code);
    SerialWrite(&byte, 1);
}

void Clicked(plat::Wnd* wnd) {
    plat::raiseWindow(wnd);
    if (plat::focusWindow() != wnd) plat::setFocus(wnd);
}

}  // namespace

int32_t CONSOLEWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
    case plat::MsgCreate: CreateConsole(wnd); return 0;
    case plat::MsgSetFocus: GainFocus(wnd); return 0;
    case plat::MsgKillFocus: LoseFocus(wnd); return 0;
    case plat::MsgPaint: PaintConsole(wnd); return 0;
    case plat::MsgChar: SendCharacter(wParam); return 0;
    case plat::MsgLButtonDown: Clicked(wnd); return 0;
    case plat::MsgDestroy:
        consoleWnd = nullptr;  // a later chunk must not reach a destroyed window
        return 0;
    default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

void InsertConsole(const uint8_t* bytes, int16_t count) {
    VtProcess(bytes, count);
    if (consoleWnd) plat::invalidate(consoleWnd, nullptr, false);
}

void ResetConsole() {
    if (consoleWnd) plat::invalidate(consoleWnd, nullptr, true);
}

void RefreshConsole() { ResetConsole(); }

void RedrawConsole(plat::Dc* dc) { VtRedraw(dc, consoleFont); }
