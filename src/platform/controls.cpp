// The dialog controls: static texts, group boxes, frames, push buttons, auto
// radio buttons and check boxes, and single-line edits. Each is a child
// window of its dialog; what it shows and holds lives in a Control record.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dialog_internal.h"
#include "platform/font.h"

namespace plat {

namespace {

// Implements the dialog controls as child windows of three window classes, with all their state
// held in one fixed table of records. createControl claims a free record and gives it a window;
// afterwards each window procedure finds the record again through controlOf and draws from it or
// changes it. Clicks and space go through clickControl, and typing goes through editChanged; both
// update the record before telling the dialog. MsgDestroy empties the record, which makes its slot
// free again. registerControlClasses has to run before the first createControl, since the windows
// are made from those classes.
constexpr int MaxControls = 192;
// drawStatic keeps its line table on the stack at this size, so wrapped text beyond 64 lines is
// not drawn.
constexpr int MaxLines = 64;
constexpr const char* StaticClass = "QbxStatic";
constexpr const char* ButtonClass = "QbxButton";
constexpr const char* EditClass = "QbxEdit";

Control controls[MaxControls];

// Both pointers must be null, because createControl sets dlg first and wnd only once the window
// exists. A slot in between those two steps is already taken.
bool isFree(const Control& c) { return !c.wnd && !c.dlg; }

// --- drawing helpers -----------------------------------------------------------

void fill(Dc* dc, const Rect& r, Color color) {
    Brush b{false, color};
    fillRect(dc, r, &b);
}

void frame(Dc* dc, const Rect& r, Color color) {
    Brush b{false, color};
    frameRect(dc, r, &b);
}

// Rectangles leave out their right and bottom edges, so y + 1 gives a line one pixel thick and x1
// itself is not painted.
void hLine(Dc* dc, int x0, int x1, int y, Color color) { fill(dc, Rect{x0, y, x1, y + 1}, color); }
void vLine(Dc* dc, int x, int y0, int y1, Color color) { fill(dc, Rect{x, y0, x + 1, y1}, color); }

Color textColorOf(const Control& c) { return isEnabled(c.wnd) ? 0x000000 : GreyText; }

void drawText(Dc* dc, int x, int y, const char* text, int count, Color color) {
    setTextColor(dc, color);
    textOut(dc, x, y, text, count);
}

int textWidth(Dc* dc, const char* text, int count) { return textExtent(dc, text, count).cx; }

// Every other pixel of a rectangle's outline.
void focusRect(Dc* dc, const Rect& r) {
    for (int x = r.left; x < r.right; x += 2) {
        setPixel(dc, x, r.top, 0x000000);
        setPixel(dc, x, r.bottom - 1, 0x000000);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        setPixel(dc, r.left, y, 0x000000);
        setPixel(dc, r.right - 1, y, 0x000000);
    }
}

// The font is selected before any drawing because the draw functions lay out text from this
// context's metrics. Transparent mode keeps the text from painting a background over what was
// filled before it. The caller must finish with endPaint on the same PaintInfo.
Dc* startDrawing(Wnd* wnd, PaintInfo* ps) {
    Dc* dc = beginPaint(wnd, ps);
    selectFont(dc, systemFont());
    setBkMode(dc, BkMode::Transparent);
    return dc;
}

// --- static texts, group boxes and frames --------------------------------------

void drawStatic(Dc* dc, const Control& c, const Rect& r) {
    fill(dc, r, DialogFace);
    int lineHeight = textMetrics(dc).height;
    Color color = textColorOf(c);
    // This kind shows one line only: the text up to its first newline, or all of it when there is
    // none, however wide it is.
    if (c.kind == Ctl::StaticNoWrap) {
        drawText(dc, 0, 0, c.text, int(std::strcspn(c.text, "\n")), color);
        return;
    }
    TextLine lines[MaxLines];
    int n = wrapText(dc, c.text, r.width(), lines, MaxLines);
    for (int i = 0; i < n; ++i) {
        const char* s = c.text + lines[i].start;
        int x = c.kind == Ctl::StaticRight ? r.right - textWidth(dc, s, lines[i].count) : 0;
        drawText(dc, x, i * lineHeight, s, lines[i].count, color);
    }
}

void drawGroupBox(Dc* dc, const Control& c, const Rect& r) {
    fill(dc, r, DialogFace);
    int th = textMetrics(dc).height;
    // The frame starts half a text height down, so its top edge runs through the middle of the
    // caption. With a height of 16 it lies at y = 8.
    frame(dc, Rect{0, th / 2, r.right, r.bottom}, 0x000000);
    if (c.length == 0) return;
    // Clears the stretch of the top edge behind the caption, which starts at x = 8, with two
    // pixels to spare on each side. It must come after the frame and before the text.
    fill(dc, Rect{6, 0, 10 + textWidth(dc, c.text, c.length), th}, DialogFace);
    drawText(dc, 8, 0, c.text, c.length, textColorOf(c));
}

int32_t staticProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    Control* c = controlOf(wnd);
    if (!c || msg != MsgPaint) {
        // Emptying the record frees its slot. Messages that reach this window later find no record
        // and get the default handling.
        if (c && msg == MsgDestroy) *c = Control{};
        return defWindowProc(wnd, msg, wParam, lParam);
    }
    PaintInfo ps;
    Dc* dc = startDrawing(wnd, &ps);
    Rect r = clientRect(wnd);
    if (c->kind == Ctl::GroupBox) {
        drawGroupBox(dc, *c, r);
    } else if (c->kind == Ctl::BlackFrame) {
        fill(dc, r, DialogFace);
        frame(dc, r, 0x000000);
    } else {
        drawStatic(dc, *c, r);
    }
    endPaint(wnd, &ps);
    return 0;
}

// --- buttons -------------------------------------------------------------------

void drawPushButton(Dc* dc, const Control& c, const Rect& r, bool focused) {
    fill(dc, r, DialogFace);
    // The default button is marked by a second outline drawn one pixel inside the first;
    // everything below is laid out within that border.
    int border = c.kind == Ctl::DefPushButton ? 2 : 1;
    for (int i = 0; i < border; ++i) frame(dc, Rect{i, i, r.right - i, r.bottom - i}, 0x000000);
    // Rounded corners.
    for (Point p : {Point{0, 0}, Point{r.right - 1, 0}, Point{0, r.bottom - 1}, Point{r.right - 1, r.bottom - 1}})
        setPixel(dc, p.x, p.y, DialogFace);
    Rect in{border, border, r.right - border, r.bottom - border};
    // A raised button is light at the top and left and grey at the bottom and right. A pressed one
    // has only the grey top and left, and its text moves one pixel right and down.
    if (c.pressed) {
        hLine(dc, in.left, in.right, in.top, GreyText);
        vLine(dc, in.left, in.top, in.bottom, GreyText);
    } else {
        hLine(dc, in.left, in.right - 1, in.top, 0xFFFFFF);
        vLine(dc, in.left, in.top, in.bottom - 1, 0xFFFFFF);
        hLine(dc, in.left, in.right, in.bottom - 1, GreyText);
        vLine(dc, in.right - 1, in.top, in.bottom, GreyText);
    }
    Size ext = textExtent(dc, c.text, c.length);
    int shift = c.pressed ? 1 : 0;
    // Centres the text: a button 50 wide with text 20 wide starts it at x = 15, or 16 while
    // pressed.
    int x = (r.width() - ext.cx) / 2 + shift, y = (r.height() - ext.cy) / 2 + shift;
    drawText(dc, x, y, c.text, c.length, textColorOf(c));
    if (focused && c.length > 0) focusRect(dc, Rect{x - 2, y, x + ext.cx + 2, y + ext.cy});
}

// The radio button's circle: '#' outline, 'o' inside.
const char* const RadioShape[RadioBoxSize] = {
    "....####....", "..##oooo##..", ".#oooooooo#.", ".#oooooooo#.", "#oooooooooo#", "#oooooooooo#",
    "#oooooooooo#", "#oooooooooo#", ".#oooooooo#.", ".#oooooooo#.", "..##oooo##..", "....####....",
};

// Pixels marked '.' are left alone, so the face colour painted by drawChoice shows around the
// circle. The dot covers x 4 to 7, the middle four of the shape's twelve columns.
void drawRadioBox(Dc* dc, int top, bool checked, Color ink) {
    for (int y = 0; y < RadioBoxSize; ++y)
        for (int x = 0; x < RadioBoxSize; ++x) {
            char p = RadioShape[y][x];
            if (p != '.') setPixel(dc, x, top + y, p == '#' ? ink : 0xFFFFFF);
        }
    if (checked) fill(dc, Rect{4, top + 4, 8, top + 8}, ink);
}

void drawCheckBox(Dc* dc, int top, bool checked, Color ink) {
    fill(dc, Rect{0, top, RadioBoxSize, top + RadioBoxSize}, 0xFFFFFF);
    frame(dc, Rect{0, top, RadioBoxSize, top + RadioBoxSize}, ink);
    if (!checked) return;
    // Draws both diagonals in one pass, keeping two pixels away from the box's edges. For a box of
    // 12, i runs from 2 to 9, from (2,2) and (9,2) down to (9,9) and (2,9).
    for (int i = 2; i < RadioBoxSize - 2; ++i) {
        setPixel(dc, i, top + i, ink);
        setPixel(dc, RadioBoxSize - 1 - i, top + i, ink);
    }
}

void drawChoice(Dc* dc, const Control& c, const Rect& r, bool focused) {
    fill(dc, r, DialogFace);
    Color ink = textColorOf(c);
    int top = (r.height() - RadioBoxSize) / 2;
    if (c.kind == Ctl::AutoRadio) drawRadioBox(dc, top, c.checked, ink);
    else drawCheckBox(dc, top, c.checked, ink);
    if (c.length == 0) return;
    Size ext = textExtent(dc, c.text, c.length);
    int x = RadioBoxSize + BoxTextGap, y = (r.height() - ext.cy) / 2;
    drawText(dc, x, y, c.text, c.length, ink);
    // The focus outline is cut at the control's right edge, so its right side stays visible when
    // the text is wider than the control.
    if (focused) focusRect(dc, Rect{x - 1, y, std::min(x + ext.cx + 1, r.right), y + ext.cy});
}

// Follows a press from button down to release. The capture keeps moves coming while the pointer is
// outside, so the button pops up when dragged off and goes down again when dragged back. A click
// counts only if the button is released inside while it shows as pressed.
void buttonMouse(Wnd* wnd, Control& c, uint16_t msg, int32_t lParam) {
    bool inside = clientRect(wnd).contains(lowWord(lParam), highWord(lParam));
    bool wasPressed = c.pressed;
    // A double click is handled as another press, so the second of two quick clicks is not lost.
    if (msg == MsgLButtonDown || msg == MsgLButtonDblClk) {
        setFocus(wnd);
        setCapture(wnd);
        c.pressed = true;
    } else if (msg == MsgMouseMove) {
        if (captureWindow() == wnd) c.pressed = inside;
    } else if (msg == MsgLButtonUp) {
        // A release without the capture belongs to a press that did not start here, so it is
        // ignored.
        if (captureWindow() != wnd) return;
        releaseCapture();
        c.pressed = false;
        invalidate(wnd, nullptr, false);
        // The click comes last, after the capture and the pressed state are cleared, because it
        // notifies the dialog, whose handler may change or destroy the control. Nothing here
        // touches the record afterwards.
        if (wasPressed && inside) clickControl(c);
        return;
    }
    if (c.pressed != wasPressed) invalidate(wnd, nullptr, false);
}

int32_t buttonProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    Control* c = controlOf(wnd);
    if (!c) return defWindowProc(wnd, msg, wParam, lParam);
    switch (msg) {
    case MsgPaint: {
        PaintInfo ps;
        Dc* dc = startDrawing(wnd, &ps);
        bool focused = focusWindow() == wnd;
        if (isPushButton(*c)) drawPushButton(dc, *c, clientRect(wnd), focused);
        else drawChoice(dc, *c, clientRect(wnd), focused);
        endPaint(wnd, &ps);
        return 0;
    }
    case MsgLButtonDown:
    case MsgLButtonDblClk:
    case MsgLButtonUp:
    case MsgMouseMove: buttonMouse(wnd, *c, msg, lParam); return 0;
    case MsgChar:
        if (wParam == ' ') clickControl(*c);
        return 0;
    case MsgSetFocus:
    // Painting asks focusWindow whether to draw the dotted outline, so a change of focus needs
    // only a repaint.
    case MsgKillFocus: invalidate(wnd, nullptr, false); return 0;
    case MsgDestroy: *c = Control{}; return 0;
    default: return defWindowProc(wnd, msg, wParam, lParam);
    }
}

// --- edits ---------------------------------------------------------------------

// What the edit shows: its text, or a star for every character.
const char* shownText(const Control& c, char* stars) {
    if (!(c.flags & CtlPassword)) return c.text;
    std::memset(stars, '*', size_t(c.length));
    stars[c.length] = 0;
    return stars;
}

int editWidth(const Wnd* wnd) { return clientRect(wnd).width() - 2 * EditMargin; }

int textTop(const Wnd* wnd, Dc* dc) { return (clientRect(wnd).height() - textMetrics(dc).height) / 2; }

// Scrolls so that the caret is in view and no room is wasted on the right.
void keepCaretInView(Control& c, Dc* dc) {
    char stars[MaxControlText];
    const char* s = shownText(c, stars);
    int avail = editWidth(c.wnd);
    // Handles a caret that moved left of the visible part. The next loop handles one too far
    // right, and the last one pulls hidden text back in while everything from there to the end
    // still fits.
    c.first = std::min(c.first, c.caret);
    while (c.first < c.caret && textWidth(dc, s + c.first, c.caret - c.first) > avail) ++c.first;
    while (c.first > 0 && textWidth(dc, s + c.first - 1, c.length - c.first + 1) <= avail) --c.first;
}

// Call this after each change to the text or caret of an edit: it scrolls, moves the caret and
// repaints. The system caret is moved only while this edit has the focus, since otherwise it may
// belong to another window.
void placeCaret(Control& c) {
    Dc* dc = getDc(c.wnd);
    selectFont(dc, systemFont());
    keepCaretInView(c, dc);
    char stars[MaxControlText];
    const char* s = shownText(c, stars);
    int x = EditMargin + textWidth(dc, s + c.first, c.caret - c.first);
    int y = textTop(c.wnd, dc);
    releaseDc(c.wnd, dc);
    if (focusWindow() == c.wnd) setCaretPos(x, y);
    invalidate(c.wnd, nullptr, false);
}

// Without horizontal scrolling an edit takes only what fits its width.
bool fitsAfterInsert(const Control& c) {
    // One byte stays reserved for the terminating zero, which also keeps the probe below within
    // its buffer.
    if (c.length >= MaxControlText - 1) return false;
    if (c.flags & CtlHScroll) return true;
    Dc* dc = getDc(c.wnd);
    selectFont(dc, systemFont());
    char stars[MaxControlText];
    // Measures a copy with a 'W' added at the end, so the answer does not depend on the character
    // typed. If 95 of 100 pixels are used and a 'W' takes 11, even a narrow 'i' is refused. In a
    // password edit the added character is measured as a star.
    Control probe = c;
    probe.text[probe.length++] = 'W';
    probe.text[probe.length] = 0;
    bool fits = textWidth(dc, shownText(probe, stars), probe.length) <= editWidth(c.wnd);
    releaseDc(c.wnd, dc);
    return fits;
}

void editChanged(Control& c) {
    // The record and the caret are brought up to date first, so a dialog that reads or replaces
    // the text in its handler finds them consistent.
    placeCaret(c);
    notifyDialog(c, NotifyEditChange);
}

void editChar(Control& c, uint16_t ch) {
    if (ch == 8) {
        if (c.caret == 0) return;
        // The extra byte carries the terminating zero along. In "abcd" with the caret at 2, three
        // bytes ("cd" and the zero) move over the 'b' and leave "acd" with the caret at 1.
        std::memmove(c.text + c.caret - 1, c.text + c.caret, size_t(c.length - c.caret + 1));
        --c.caret;
        --c.length;
        editChanged(c);
        return;
    }
    // Other control characters are dropped without a beep, and codes above 255 would not fit in
    // one byte of text.
    if (ch < ' ' || ch == 127 || ch > 255) return;
    if (!fitsAfterInsert(c)) {
        messageBeep();
        return;
    }
    // Opens a gap at the caret by moving the tail and its zero one byte up. fitsAfterInsert has
    // already made sure of the room.
    std::memmove(c.text + c.caret + 1, c.text + c.caret, size_t(c.length - c.caret + 1));
    c.text[c.caret++] = char(ch);
    ++c.length;
    editChanged(c);
}

// Caret moves are clamped to 0..length and end in placeCaret alone. Only deleting changes the
// text, so only that path notifies the dialog.
void editKey(Control& c, uint16_t key) {
    switch (key) {
    case KeyLeft: c.caret = std::max(c.caret - 1, 0); break;
    case KeyRight: c.caret = std::min(c.caret + 1, c.length); break;
    case KeyHome: c.caret = 0; break;
    case KeyEnd: c.caret = c.length; break;
    case KeyDelete:
        if (c.caret == c.length) return;
        // Counts the characters after the deleted one plus the zero: in "abcd" with the caret at 1
        // that is 3 bytes, giving "acd".
        std::memmove(c.text + c.caret, c.text + c.caret + 1, size_t(c.length - c.caret));
        --c.length;
        editChanged(c);
        return;
    default: return;
    }
    placeCaret(c);
}

// The character boundary nearest to a click.
int caretAt(Control& c, int clickX) {
    Dc* dc = getDc(c.wnd);
    selectFont(dc, systemFont());
    char stars[MaxControlText];
    const char* s = shownText(c, stars);
    int best = c.first, bestDistance = 1 << 30;
    // Tries each boundary from the first visible character to the end. With boundaries at 10, 18
    // and 26, a click at 21 picks the one at 18; at 22 the two are equally near and the left one
    // stays, because the comparison is strict.
    for (int i = c.first; i <= c.length; ++i) {
        int d = std::abs(EditMargin + textWidth(dc, s + c.first, i - c.first) - clickX);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    releaseDc(c.wnd, dc);
    return best;
}

void drawEdit(Dc* dc, const Control& c, const Rect& r) {
    fill(dc, r, isEnabled(c.wnd) ? 0xFFFFFF : DialogFace);
    char stars[MaxControlText];
    const char* s = shownText(c, stars);
    drawText(dc, EditMargin, textTop(c.wnd, dc), s + c.first, c.length - c.first, textColorOf(c));
    // The text is drawn to its end without a limit, so the right margin is painted over again to
    // hide what ran into it. The frame goes last and restores the edge.
    fill(dc, Rect{r.right - EditMargin, 1, r.right - 1, r.bottom - 1}, isEnabled(c.wnd) ? 0xFFFFFF : DialogFace);
    frame(dc, r, 0x000000);
}

int32_t editProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    Control* c = controlOf(wnd);
    if (!c) return defWindowProc(wnd, msg, wParam, lParam);
    switch (msg) {
    case MsgPaint: {
        PaintInfo ps;
        Dc* dc = startDrawing(wnd, &ps);
        drawEdit(dc, *c, clientRect(wnd));
        endPaint(wnd, &ps);
        return 0;
    }
    case MsgSetFocus: {
        Dc* dc = getDc(wnd);
        selectFont(dc, systemFont());
        createCaret(wnd, nullptr, 1, textMetrics(dc).height);
        releaseDc(wnd, dc);
        showCaret(wnd);
        // Must follow createCaret: placeCaret positions the caret that now exists.
        placeCaret(*c);
        return 0;
    }
    case MsgKillFocus: destroyCaret(); return 0;
    case MsgLButtonDown:
    case MsgLButtonDblClk:
        c->caret = caretAt(*c, lowWord(lParam));
        // Without the focus there is no caret to move yet. The position is already stored, so the
        // MsgSetFocus case puts the new caret there.
        if (focusWindow() == wnd) placeCaret(*c);
        else setFocus(wnd);
        return 0;
    case MsgKeyDown: editKey(*c, wParam); return 0;
    case MsgChar: editChar(*c, wParam); return 0;
    case MsgDestroy: *c = Control{}; return 0;
    default: return defWindowProc(wnd, msg, wParam, lParam);
    }
}

const char* classFor(Ctl kind) {
    switch (kind) {
    case Ctl::PushButton:
    case Ctl::DefPushButton:
    case Ctl::AutoRadio:
    case Ctl::AutoCheck: return ButtonClass;
    case Ctl::Edit: return EditClass;
    default: return StaticClass;
    }
}

// The members of a radio button's group: from the control that starts it up
// to the next one that starts a group or is no radio button.
void checkInGroup(const Control& chosen) {
    // Walks back to the group's start, then forward. If 3, 4 and 5 are radio buttons, 3 has
    // CtlGroup and 5 is chosen, start goes 5, 4, 3; the second loop then clears 3 and 4 and checks
    // 5. A gap in the order numbers ends the group.
    int start = chosen.order;
    while (!(controlByOrder(chosen.dlg, start)->flags & CtlGroup) && start > 0) {
        Control* before = controlByOrder(chosen.dlg, start - 1);
        if (!before || before->kind != Ctl::AutoRadio) break;
        --start;
    }
    for (int i = start;; ++i) {
        Control* c = controlByOrder(chosen.dlg, i);
        // The i > start test lets the group's own first button pass although it carries CtlGroup;
        // on a later button the flag means the next group.
        if (!c || c->kind != Ctl::AutoRadio || (i > start && (c->flags & CtlGroup))) break;
        setChecked(*c, i == chosen.order);
    }
}

}  // namespace

void registerControlClasses() {
    // The three classes are registered together, so one of them stands for all and repeated calls
    // do nothing.
    if (isClassRegistered(StaticClass)) return;
    registerClass(WndClass{StaticClass, staticProc});
    registerClass(WndClass{ButtonClass, buttonProc});
    registerClass(WndClass{EditClass, editProc});
}

// Returns null when the table is full or the window cannot be made; in the second case the slot is
// given back.
Wnd* createControl(Wnd* dlg, const ControlDef& def, int order) {
    Control* c = std::find_if(std::begin(controls), std::end(controls), isFree);
    if (c == std::end(controls)) return nullptr;
    // Claims the slot before createWindow runs. Until wnd is set below, controlOf cannot find the
    // record, so a message arriving during creation gets the default handling.
    c->dlg = dlg;
    uint32_t style = StyleChild | StyleVisible | ((def.flags & CtlDisabled) ? uint32_t(StyleDisabled) : 0u);
    Wnd* wnd = createWindow(classFor(def.kind), def.text, style, dluToPixelsX(def.x), dluToPixelsY(def.y),
                            dluToPixelsX(def.w), dluToPixelsY(def.h), dlg, nullptr, instanceOf(dlg));
    if (!wnd) {
        *c = Control{};
        return nullptr;
    }
    c->wnd = wnd;
    c->kind = def.kind;
    c->id = def.id;
    c->flags = def.flags;
    c->order = order;
    // Must come after the fields above: setControlText uses the window, and for an edit it
    // measures the text by kind and flags.
    setControlText(*c, def.text);
    return wnd;
}

Control* controlOf(const Wnd* wnd) {
    // Free records have a null wnd, so a null argument would otherwise match one of them.
    if (!wnd) return nullptr;
    for (Control& c : controls)
        if (c.wnd == wnd) return &c;
    return nullptr;
}

// When two controls of a dialog share an id, the one in the lower table slot is found, which need
// not be the one created first, since slots are reused.
Control* controlById(const Wnd* dlg, uint16_t id) {
    for (Control& c : controls)
        if (c.wnd && c.dlg == dlg && c.id == id) return &c;
    return nullptr;
}

Control* controlByOrder(const Wnd* dlg, int order) {
    for (Control& c : controls)
        if (c.wnd && c.dlg == dlg && c.order == order) return &c;
    return nullptr;
}

bool isPushButton(const Control& c) { return c.kind == Ctl::PushButton || c.kind == Ctl::DefPushButton; }

bool isFocusable(const Control& c) {
    bool interactive = isPushButton(c) || c.kind == Ctl::AutoRadio || c.kind == Ctl::AutoCheck || c.kind == Ctl::Edit;
    return interactive && isEnabled(c.wnd) && isVisible(c.wnd);
}

// The check marks change before the dialog is told, so its handler reads the new state. Clicking a
// radio button that is already checked still notifies.
void clickControl(Control& c) {
    if (c.kind == Ctl::AutoRadio) checkInGroup(c);
    if (c.kind == Ctl::AutoCheck) setChecked(c, !c.checked);
    notifyDialog(c, NotifyClicked);
}

// Null counts as empty text, and longer text is cut to MaxControlText - 1 bytes. The caret goes to
// the end. No NotifyEditChange is sent, unlike for typing.
void setControlText(Control& c, const char* text) {
    const char* s = text ? text : "";
    c.length = int(std::min(std::strlen(s), size_t(MaxControlText - 1)));
    std::memcpy(c.text, s, size_t(c.length));
    c.text[c.length] = 0;
    setWindowText(c.wnd, c.text);
    c.caret = c.length;
    c.first = 0;
    if (c.kind == Ctl::Edit) placeCaret(c);
    invalidate(c.wnd, nullptr, false);
}

void setChecked(Control& c, bool checked) {
    if (c.checked == checked) return;
    c.checked = checked;
    invalidate(c.wnd, nullptr, false);
}

// Splits text into lines given as start and count, at most max of them. If 7 characters fit, "one
// two three" breaks at the blank at 7 and gives {0,7} and {8,5}. Empty text gives one empty line,
// and a newline at the very end adds an empty last line.
int wrapText(Dc* dc, const char* text, int width, TextLine* lines, int max) {
    int len = int(std::strlen(text));
    int n = 0, pos = 0;
    while (n < max) {
        int i = pos, blank = -1, end = 0, next = -1;
        bool soft = false;
        for (;; ++i) {
            if (i >= len || text[i] == '\n') {
                end = i;
                next = i < len ? i + 1 : -1;
                break;
            }
            if (text[i] == ' ') blank = i;
            // The i > pos test puts at least one character on each line, so the loop advances even
            // when the width is too small for any.
            if (i > pos && textWidth(dc, text + pos, i + 1 - pos) > width) {
                // Breaks at the last blank, or inside the word when there is none. A blank at pos
                // itself does not count, as it would leave the line empty.
                end = blank > pos ? blank : i;
                next = end;
                soft = true;
                break;
            }
        }
        int lineEnd = end;
        while (lineEnd > pos && text[lineEnd - 1] == ' ') --lineEnd;
        lines[n++] = TextLine{pos, lineEnd - pos};
        if (next < 0) break;
        if (soft)
            while (next < len && text[next] == ' ') ++next;
        // After a wrap, blanks alone do not make another line; only a newline can produce an empty
        // one here.
        if (soft && next >= len) break;
        pos = next;
    }
    return n;
}

}  // namespace plat
