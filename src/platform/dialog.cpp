// Modal dialogs: a template's controls become child windows of a captioned
// popup, and a message loop of its own runs until the procedure ends it,
// with every other top-level window disabled meanwhile.
#include <algorithm>
#include <cstdio>

#include "platform/dialog_internal.h"
#include "platform/resource.h"
#include "platform/window_internal.h"

namespace plat {

namespace {

// Every dialog is a window of this one class; what sets them apart is the procedure kept in their
// Run.
constexpr const char* DialogClass = "QbxDialog";
constexpr int MaxNesting = 8;

// State of one open dialog, from just after its window is created until runDialog returns.
struct Run {
    Wnd* dlg = nullptr;
    DlgProc proc = nullptr;
    bool ended = false;
    // Stays the answer when the loop stops without endDialog, as when the program quits or the
    // window is destroyed.
    int result = IdCancel;
    Wnd* disabled[MaxWindows];  // the windows this dialog disabled, to enable again
    int disabledCount = 0;
};

// A stack of open dialogs: the innermost is at depth - 1, and entries never move, so runDialog can
// hold a reference to its own while nested dialogs come and go above it.
Run runs[MaxNesting];
int depth = 0;

Run* runOf(const Wnd* dlg) {
    for (int i = depth - 1; i >= 0; --i)
        if (runs[i].dlg == dlg) return &runs[i];
    return nullptr;
}

// A window without a Run counts as not handled. That covers commands arriving while createDialog
// is still making controls, since the Run is pushed only afterwards.
bool callProc(Wnd* dlg, uint16_t msg, uint16_t id, int32_t extra) {
    Run* run = runOf(dlg);
    return run && run->proc && run->proc(dlg, msg, id, extra);
}

int32_t dialogProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
    case MsgCommand: callProc(wnd, MsgCommand, wParam, lParam); return 0;
    // Closing is only a request: the procedure gets IdCancel, and the dialog stays open unless it
    // calls endDialog.
    case MsgClose: callProc(wnd, MsgCommand, IdCancel, 0); return 0;
    default: return defWindowProc(wnd, msg, wParam, lParam);
    }
}

void registerDialogClass() {
    if (isClassRegistered(DialogClass)) return;
    // Static because the class is given the brush's address, which must outlive this call.
    static Brush face{false, DialogFace};
    registerClass(WndClass{DialogClass, dialogProc, nullptr, &face});
    registerControlClasses();
}

// The window rectangle: the template's size is the client area's.
Rect placeDialog(const DialogTemplate& t, Wnd* owner, bool centred) {
    int w = dluToPixelsX(t.w) + 2 * ModalFrameWidth;
    int h = dluToPixelsY(t.h) + CaptionHeight + 2 * ModalFrameWidth;
    Point at{(ScreenWidth - w) / 2, (ScreenHeight - h) / 2};
    if (!centred) {
        Point p{dluToPixelsX(t.x), dluToPixelsY(t.y)};
        at = isWindow(owner) ? clientToScreen(owner, p) : p;
    }
    // The upper limit is applied first and zero last, so a dialog larger than the screen keeps its
    // top left corner, and with it the caption, in view.
    at.x = std::max(0, std::min(at.x, ScreenWidth - w));
    at.y = std::max(0, std::min(at.y, ScreenHeight - h));
    return Rect{at.x, at.y, at.x + w, at.y + h};
}

// The dialog is modal to the whole program, whoever owns it.
void disableOthers(Run& run) {
    Wnd* order[MaxWindows];
    int modalStart = 0;
    int n = stackingOrder(order, MaxWindows, &modalStart);
    for (int i = 0; i < n; ++i) {
        // Windows already disabled are left out, so enableOthers won't enable them. With nested
        // dialogs, the inner one records the outer dialog but not the windows the outer one
        // disabled.
        if (order[i] == run.dlg || !order[i]->enabled) continue;
        enableWindow(order[i], false);
        run.disabled[run.disabledCount++] = order[i];
    }
}

void enableOthers(Run& run) {
    for (int i = 0; i < run.disabledCount; ++i) enableWindow(run.disabled[i], true);
}

// Tab order is template order; it wraps around.
Control* nextFocusable(Wnd* dlg, const Control* from) {
    int count = 0;
    while (controlByOrder(dlg, count)) ++count;
    // Without a starting control, -1 makes the first step land on 0. With three controls and from
    // at order 2, the steps try 0, 1 and then 2 itself, so a lone focusable control keeps the
    // focus.
    int start = from ? from->order : -1;
    for (int step = 1; step <= count; ++step) {
        Control* c = controlByOrder(dlg, (start + step + count) % count);
        if (c && isFocusable(*c)) return c;
    }
    return nullptr;
}

Control* defaultButton(Wnd* dlg) {
    for (int i = 0; Control* c = controlByOrder(dlg, i); ++i)
        if (c->kind == Ctl::DefPushButton) return c;
    return nullptr;
}

// Return presses the push button that has the focus, else the default push
// button (IdOk when the template has none).
void pressReturn(Wnd* dlg) {
    Control* focused = controlOf(focusWindow());
    if (focused && isPushButton(*focused) && parentOf(focused->wnd) == dlg) return clickControl(*focused);
    Control* def = defaultButton(dlg);
    if (!def) return (void)callProc(dlg, MsgCommand, IdOk, NotifyClicked << 16);
    // A disabled default button swallows Return; IdOk is not sent in its place.
    if (isEnabled(def->wnd)) clickControl(*def);
}

// The keys a dialog keeps for itself: Tab, Return and Escape.
bool dialogKey(Wnd* dlg, const Message& m) {
    bool key = m.msg == MsgKeyDown || m.msg == MsgChar;
    if (!key || !(m.wnd == dlg || (isWindow(m.wnd) && parentOf(m.wnd) == dlg))) return false;
    switch (m.wParam) {
    case KeyTab:
        // Tab is used up even when no control can take the focus.
        if (Control* c = nextFocusable(dlg, controlOf(focusWindow()))) setFocus(c->wnd);
        return true;
    case KeyReturn: pressReturn(dlg); return true;
    case KeyEscape: callProc(dlg, MsgCommand, IdCancel, NotifyClicked << 16); return true;
    default: return false;
    }
}

Wnd* createDialog(Module* instance, const DialogTemplate& t, Wnd* owner, bool centred) {
    registerDialogClass();
    Rect r = placeDialog(t, owner, centred);
    Wnd* dlg = createWindow(DialogClass, t.caption, StylePopup | StyleCaption | StyleModalFrame, r.left, r.top,
                            r.width(), r.height(), isWindow(owner) ? owner : nullptr, nullptr, instance);
    if (!dlg) return nullptr;
    Wnd* boxes[MaxWindows];
    int boxCount = 0;
    for (int i = 0; i < t.controlCount; ++i) {
        Wnd* c = createControl(dlg, t.controls[i], i);
        Ctl kind = t.controls[i].kind;
        if (c && (kind == Ctl::GroupBox || kind == Ctl::BlackFrame)) boxes[boxCount++] = c;
    }
    // Boxes and frames lie under the controls they surround.
    for (int i = 0; i < boxCount; ++i) lowerWindow(boxes[i]);
    return dlg;
}

void runLoop(Run& run) {
    Message m;
    // The flag is looked at between messages, so the message in which endDialog was called is
    // still handled to its end.
    while (!run.ended && isWindow(run.dlg)) {
        if (!getMessage(&m)) {
            // The program is ending: the loop outside must see the quit too.
            postQuitMessage(quitCode());
            return;
        }
        if (dialogKey(run.dlg, m)) continue;
        translateMessage(&m);
        dispatchMessage(&m);
    }
}

}  // namespace

int runDialog(Module* instance, const DialogTemplate& tmpl, Wnd* owner, DlgProc proc, bool centred) {
    if (depth >= MaxNesting) return -1;
    Wnd* dlg = createDialog(instance, tmpl, owner, centred);
    if (!dlg) return -1;
    Wnd* oldFocus = focusWindow();
    Run& run = runs[depth++];
    // Slots are reused; an ended flag left from an earlier dialog would stop the new loop at once.
    run = Run{};
    run.dlg = dlg;
    run.proc = proc;
    disableOthers(run);
    // The Run must be on the stack by now, or the procedure would not be found. It may fill the
    // controls before they are shown, or even call endDialog, in which case the loop below never
    // turns.
    callProc(dlg, MsgInitDialog, 0, 0);
    showWindow(dlg, Show::Show);
    Wnd* focus = focusWindow();
    // A focus the procedure gave to one of the dialog's controls is kept.
    if (!run.ended && !(focus && parentOf(focus) == dlg)) {
        Control* first = nextFocusable(dlg, nullptr);
        setFocus(first ? first->wnd : dlg);
    }
    runLoop(run);
    // Copied before the slot is released, because a dialog opened during destroyWindow could
    // overwrite it.
    int result = run.result;
    enableOthers(run);
    // From here runOf no longer finds the dialog, so its procedure gets no commands while the
    // window is destroyed.
    --depth;
    destroyWindow(dlg);
    if (isWindow(oldFocus)) setFocus(oldFocus);
    return result;
}

void notifyDialog(const Control& c, uint16_t notification) {
    // The notification goes in the high word: NotifyEditChange, 0x300, becomes 0x03000000.
    // Shifting as unsigned avoids overflowing int for values from 0x8000 up.
    sendMessage(c.dlg, MsgCommand, c.id, int32_t(uint32_t(notification) << 16));
}

int dialogBox(Module* instance, const char* templateName, Wnd* owner, DlgProc proc) {
    const DialogTemplate* t = findDialog(templateName);
    if (!t) return -1;
    return runDialog(instance, *t, owner, proc, false);
}

// Only marks the Run; runDialog destroys the window once its loop has stopped. A second call
// before then replaces the result.
void endDialog(Wnd* dlg, int result) {
    Run* run = runOf(dlg);
    if (!run) return;
    run->ended = true;
    run->result = result;
}

Wnd* dlgItem(Wnd* dlg, uint16_t id) {
    Control* c = controlById(dlg, id);
    return c ? c->wnd : nullptr;
}

void setDlgItemText(Wnd* dlg, uint16_t id, const char* text) {
    if (Control* c = controlById(dlg, id)) setControlText(*c, text);
}

int dlgItemText(Wnd* dlg, uint16_t id, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    // Emptied first, so an unknown id leaves an empty string. The return value 0 does not tell
    // that from an empty text.
    buf[0] = 0;
    Control* c = controlById(dlg, id);
    if (!c) return 0;
    // Leaves room for the ending zero: with size 5, a text of nine characters gives four.
    int n = std::min(c->length, size - 1);
    std::copy(c->text, c->text + n, buf);
    buf[n] = 0;
    return n;
}

void setDlgItemUInt(Wnd* dlg, uint16_t id, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    setDlgItemText(dlg, id, text);
}

void checkDlgButton(Wnd* dlg, uint16_t id, bool checked) {
    if (Control* c = controlById(dlg, id)) setChecked(*c, checked);
}

bool isDlgButtonChecked(Wnd* dlg, uint16_t id) {
    Control* c = controlById(dlg, id);
    return c && c->checked;
}

void checkRadioButton(Wnd* dlg, uint16_t first, uint16_t last, uint16_t id) {
    // The int counter lets the loop end even when last is 0xFFFF, where a 16-bit one would wrap to
    // 0. An id outside the range leaves the whole group unchecked.
    for (int i = first; i <= last; ++i) checkDlgButton(dlg, uint16_t(i), i == id);
}

Wnd* activeDialog() {
    // Skips dialogs that have ended but whose runDialog has not yet returned.
    for (int i = depth - 1; i >= 0; --i)
        if (!runs[i].ended && isWindow(runs[i].dlg)) return runs[i].dlg;
    return nullptr;
}

}  // namespace plat
