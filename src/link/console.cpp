// The console window: the terminal screen of the dialogue with the modem and
// the remote host, and every character typed into it sent down the line.
// The terminal is the classic emulator or the modern one, chosen when the
// window is created; both draw in the same layout.
#include "link/console.h"

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "link/serial.h"
#include "link/vtemu.h"
#include "link/vtmodern.h"
#include "platform/comm.h"
#include "settings/options.h"

namespace {

// 4 columns of row labels, 80 of text, 1 spare; 24 rows, the status line
// half a line below them and half a line spare; 5-pixel margins all round.
constexpr int WidthInChars = 85;
constexpr int HeightInLines = 26;
constexpr int Margins = 10;
constexpr int OutOfSight = -100;
constexpr int Margin = 5;
constexpr int LabelColumns = 4;

plat::Wnd* consoleWnd = nullptr;
plat::Font* consoleFont = nullptr;
int charWidth = 0;
int lineHeight = 0;
bool modern = false;
// The modern terminal's selection: the cell boundary the drag started at.
bool dragging = false;
int dragRow = 0, dragColumn = 0;
// Its blinking text: a timer while any shows, turning xterm's phases of 600 ms shown and 300 ms hidden.
constexpr uint16_t BlinkTimer = 1;
constexpr uint32_t BlinkTickMs = 300;
bool blinkTimerOn = false;
int blinkTick = 0;
// Lines the wheel scrolls back a notch, when the host has not asked for the mouse.
constexpr int WheelLines = 5;

VmLayout Layout() {
    const int statusTop = NUM_ROWS * lineHeight + lineHeight / 2;
    return {consoleWnd, Margin + LabelColumns * charWidth, Margin, charWidth, lineHeight, Margin, statusTop};
}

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
    modern = TerminalInUse() == TerminalMode::Modern;
    // Programs on an exec: line learn from TERM what the console understands.
    plat::setExecTerminal(modern ? "xterm" : "vt100");
    VtInit();
    if (modern) VmInit();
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

// A hidden console is not painted: its timer stops until it is shown again.
void FollowBlinking(plat::Wnd* wnd) {
    const bool wanted = VmDrewBlinkingText() && plat::isVisible(wnd);
    if (wanted == blinkTimerOn) return;
    blinkTimerOn = wanted;
    if (wanted) {
        plat::setTimer(wnd, BlinkTimer, BlinkTickMs, nullptr);
    } else {
        plat::killTimer(wnd, BlinkTimer);
        blinkTick = 0;
        VmSetBlinkPhase(true);
    }
}

void PaintConsole(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    RedrawConsole(dc);
    plat::endPaint(wnd, &ps);
    if (modern) FollowBlinking(wnd);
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

void Repaint() {
    if (consoleWnd) plat::invalidate(consoleWnd, nullptr, false);
}

// Two ticks shown, one hidden.
void BlinkTick(plat::Wnd* wnd) {
    if (!plat::isVisible(wnd)) return FollowBlinking(wnd);
    blinkTick = (blinkTick + 1) % 3;
    if (blinkTick == 0 || blinkTick == 2) {
        VmSetBlinkPhase(blinkTick == 0);
        Repaint();
    }
}

// The modern terminal's input. Backspace sends what the setting asks; Ctrl+H stays 0x08.
void ModernChar(uint16_t code, int32_t lParam) {
    const bool backspaceKey = code == 0x08 && !(lParam & plat::KeyCtrlFlag);
    VmChar(backspaceKey ? terminalOptions.backspace : uint8_t(code));
}

void Paste() { VmPaste(plat::clipboardText()); }

void ModernKey(uint16_t key, int32_t lParam) {
    const bool shift = (lParam & plat::KeyShiftFlag) != 0;
    if (shift && (key == plat::KeyPageUp || key == plat::KeyPageDown))
        VmScrollView(key == plat::KeyPageUp ? NUM_ROWS : -NUM_ROWS);
    else if (shift && key == plat::KeyInsert)
        Paste();
    else if (!VmKey(key, shift, (lParam & plat::KeyCtrlFlag) != 0))
        return;
    Repaint();
}

// The cell boundary nearest a point of the client area.
void BoundaryAt(int32_t lParam, int& row, int& column) {
    const VmLayout l = Layout();
    row = (plat::highWord(lParam) - l.top) / l.lineHeight;
    column = (plat::lowWord(lParam) - l.left + l.cellWidth / 2) / l.cellWidth;
}

struct CellAt {
    int row, column;
};
// The cell under a point of the client area; outside the text, the nearest one.
CellAt CellUnder(int32_t lParam) {
    const VmLayout l = Layout();
    const int x = plat::lowWord(lParam) - l.left, y = plat::highWord(lParam) - l.top;
    return {y < 0 ? 0 : y / l.lineHeight, x < 0 ? 0 : x / l.cellWidth};
}

void StartSelection(plat::Wnd* wnd, int32_t lParam) {
    BoundaryAt(lParam, dragRow, dragColumn);
    VmClearSelection();
    dragging = true;
    plat::setCapture(wnd);
    Repaint();
}

void ExtendSelection(int32_t lParam) {
    if (!dragging) return;
    int row, column;
    BoundaryAt(lParam, row, column);
    VmSelect(dragRow, dragColumn, row, column);
    Repaint();
}

void EndSelection(int32_t lParam) {
    if (!dragging) return;
    ExtendSelection(lParam);
    dragging = false;
    plat::releaseCapture();
    if (VmHasSelection()) plat::setClipboardText(VmSelectedText());
}

// While the host has asked for the mouse, its buttons, moves and wheel are
// reported to it, but for a drag with Shift held, which selects as ever.
bool ReportedToHost(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (!VmHostWantsMouse() || dragging || (msg != plat::MsgMouseWheel && (wParam & plat::MouseShift))) return false;
    const CellAt at = CellUnder(lParam);
    const bool ctrl = (wParam & plat::MouseCtrl) != 0;
    auto button = [&](VmButton b, bool pressed) {
        if (pressed) {
            Clicked(wnd);
            plat::setCapture(wnd);
        } else if (!(wParam & (plat::MouseLeft | plat::MouseMiddle | plat::MouseRight))) {
            plat::releaseCapture();
        }
        VmMouseButton(b, pressed, at.row, at.column, ctrl);
        return true;
    };
    switch (msg) {
    case plat::MsgLButtonDown: return button(VmButton::Left, true);
    case plat::MsgLButtonUp: return button(VmButton::Left, false);
    case plat::MsgMButtonDown: return button(VmButton::Middle, true);
    case plat::MsgMButtonUp: return button(VmButton::Middle, false);
    case plat::MsgRButtonDown: return button(VmButton::Right, true);
    case plat::MsgRButtonUp: return button(VmButton::Right, false);
    case plat::MsgMouseMove: VmMouseMove(at.row, at.column, ctrl); return true;
    case plat::MsgMouseWheel:
        for (int16_t n = int16_t(wParam); n != 0; n = int16_t(n > 0 ? n - 1 : n + 1))
            VmMouseButton(n > 0 ? VmButton::WheelUp : VmButton::WheelDown, true, at.row, at.column, false);
        return true;
    default: return false;
    }
}

void WheelScroll(uint16_t wParam) {
    VmScrollView(int16_t(wParam) * WheelLines);
    Repaint();
}

// The input the modern terminal takes beyond the classic one's; false for the rest.
bool ModernMessage(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (ReportedToHost(wnd, msg, wParam, lParam)) return true;
    switch (msg) {
    case plat::MsgChar: ModernChar(wParam, lParam); return true;
    case plat::MsgKeyDown: ModernKey(wParam, lParam); return true;
    case plat::MsgLButtonDown:
        Clicked(wnd);
        StartSelection(wnd, lParam);
        return true;
    case plat::MsgMouseMove: ExtendSelection(lParam); return true;
    case plat::MsgLButtonUp: EndSelection(lParam); return true;
    case plat::MsgMButtonDown:
        Clicked(wnd);
        Paste();
        return true;
    case plat::MsgMouseWheel: WheelScroll(wParam); return true;
    case plat::MsgTimer: BlinkTick(wnd); return true;
    default: return false;
    }
}

}  // namespace

int32_t CONSOLEWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (modern && ModernMessage(wnd, msg, wParam, lParam)) return 0;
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
    if (modern)
        VmProcess(bytes, count);
    else
        VtProcess(bytes, count);
    Repaint();
}

// CAN ends any sequence in progress, as it does on a real terminal.
void ResetConsoleParser() {
    static const uint8_t cancel = 0x18;
    if (modern)
        VmProcess(&cancel, 1);
    else
        VtResetParser();
}

void ResetConsole() {
    if (consoleWnd) plat::invalidate(consoleWnd, nullptr, true);
}

void RefreshConsole() { ResetConsole(); }

void RedrawConsole(plat::Dc* dc) {
    if (modern)
        VmRedraw(dc, consoleFont, Layout());
    else
        VtRedraw(dc, consoleFont);
}
