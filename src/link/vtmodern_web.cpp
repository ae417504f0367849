// The modern terminal in the browser: xterm.js (web/terminal.js) parses the
// host's bytes and draws the screen in an element over the console window,
// kept on its cell area. This side sends the keys and pastes, keeps the
// selection in view cells as the desktop does, and draws the status line.
#include <emscripten.h>

#include <algorithm>

#include "link/serial.h"
#include "link/vtemu.h"
#include "link/vtkeys.h"
#include "link/vtmodern.h"
#include "link/vtview.h"
#include "platform/menu.h"

// The page's side, in web/terminal.js.
extern "C" {
void qbx_term_open(int rows, int columns, int scrollback);
void qbx_term_write(const uint8_t* bytes, int count);
void qbx_term_place(int left, int top, int width, int height);
void qbx_term_hide();
void qbx_term_select(int row, int column, int length);
int qbx_term_cell(int row, int column);  // the character, VmBold and VmReverse from bit 24 up
int qbx_term_cursor();                   // row << 8 | column, visible at bit 16
void qbx_term_scroll(int lines);
int qbx_term_view_offset();
int qbx_term_scrollback();
int qbx_term_modes();
}

namespace {

enum Modes { ApplicationCursor = 1, BracketedPaste = 2 };
constexpr int OutOfSight = -100;

bool opened = false;
VmLayout placed{};

void Send(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size(); at += 0x7FFF)
        SerialWrite(bytes.data() + at, int16_t(std::min<size_t>(bytes.size() - at, 0x7FFF)));
}

void BackToLive() {
    qbx_term_scroll(-qbx_term_view_offset());
    VmClearSelection();
}

plat::Rect CellArea(const VmLayout& l) {
    const plat::Point p = plat::clientToScreen(l.window, {l.left, l.top});
    return {p.x, p.y, p.x + NUM_COLUMNS * l.cellWidth, p.y + NUM_ROWS * l.lineHeight};
}

// The screen shows while nothing lies over the console's cells: no menu,
// and at every point of a grid over them the console is the window on top.
bool Uncovered(const plat::Rect& r) {
    if (!plat::isVisible(placed.window) || plat::isMenuOpen()) return false;
    constexpr int Steps = 8;
    for (int i = 0; i <= Steps; ++i)
        for (int j = 0; j <= Steps; ++j) {
            const int x = r.left + (r.width() - 1) * i / Steps, y = r.top + (r.height() - 1) * j / Steps;
            if (plat::windowAt(x, y) != placed.window) return false;
        }
    return true;
}

}  // namespace

// After every frame the page shows: the screen follows the console or hides.
extern "C" EMSCRIPTEN_KEEPALIVE void qbx_term_frame() {
    if (!opened) return;
    if (!plat::isWindow(placed.window)) return qbx_term_hide();
    const plat::Rect r = CellArea(placed);
    if (Uncovered(r))
        qbx_term_place(r.left, r.top, r.width(), r.height());
    else
        qbx_term_hide();
}

// The terminal's own answers (device attributes, cursor position) go down the line.
extern "C" EMSCRIPTEN_KEEPALIVE void qbx_term_answer(const char* bytes, int count) {
    Send(std::string(bytes, size_t(count)));
}

extern "C" EMSCRIPTEN_KEEPALIVE void qbx_term_bell() { plat::messageBeep(); }

void VmInit() {
    qbx_term_open(NUM_ROWS, NUM_COLUMNS, VM_SCROLLBACK_LINES);
    opened = true;
    placed = {};
    VmClearSelection();
}

void VmProcess(const uint8_t* bytes, int16_t count) {
    if (opened && count > 0) qbx_term_write(bytes, count);
}

void VmRedraw(plat::Dc* dc, plat::Font* font, const VmLayout& layout) {
    placed = layout;
    const VmSpan s = VmSelectionSpan();
    qbx_term_select(s.row, s.column, s.length);
    plat::Font* previous = plat::selectFont(dc, font);
    VmDrawStatus(dc, layout);
    plat::selectFont(dc, previous);
    // xterm.js draws the cursor.
    plat::setCaretPos(OutOfSight, OutOfSight);
}

// xterm.js blinks its own text.
void VmSetBlinkPhase(bool) {}

bool VmDrewBlinkingText() { return false; }

void VmChar(uint8_t code) {
    if (!opened) return;
    BackToLive();
    std::string bytes;
    AppendUtf8(bytes, code);
    Send(bytes);
}

bool VmKey(uint16_t key, bool shift, bool ctrl) {
    const TermKey k = TermKeyOf(key);
    if (k == TermKey::None || !opened) return false;
    BackToLive();
    Send(XtermKeyBytes(k, shift, ctrl, (qbx_term_modes() & ApplicationCursor) != 0));
    return true;
}

void VmPaste(const std::string& text) {
    if (!opened || text.empty()) return;
    BackToLive();
    const bool bracketed = (qbx_term_modes() & BracketedPaste) != 0;
    Send(bracketed ? "\x1b[200~" + PastedKeystrokes(text) + "\x1b[201~" : PastedKeystrokes(text));
}

// xterm.js reports the mouse to the host from its own element, which the
// console's mouse never reaches.
bool VmHostWantsMouse() { return false; }

void VmMouseMove(int, int, bool) {}

void VmMouseButton(VmButton, bool, int, int, bool) {}

void VmScrollView(int lines) {
    if (opened) qbx_term_scroll(lines);
    VmClearSelection();
}

int VmViewOffset() { return opened ? qbx_term_view_offset() : 0; }

int VmScrollbackCount() { return opened ? qbx_term_scrollback() : 0; }

VmCell VmViewCell(int row, int column) {
    if (!opened) return {' ', 0, VmLine::Single, VmDefaultColor, VmDefaultColor};
    const int packed = qbx_term_cell(row, column);
    return {uint32_t(packed & 0xFFFFFF), uint8_t(packed >> 24), VmLine::Single, VmDefaultColor, VmDefaultColor};
}

VmCursor VmCursorPosition() {
    const int packed = opened ? qbx_term_cursor() : 0;
    return {(packed >> 8) & 0xFF, packed & 0xFF, (packed >> 16) != 0 && VmViewOffset() == 0};
}
