// Host input turned into window messages: mouse routing (topmost window or
// the capture window), the class cursor, keys and characters to the focus
// window; and focus and capture themselves.
#include "platform/window_internal.h"

namespace plat {

namespace {

Wnd* focus = nullptr;
Wnd* capture = nullptr;
uint16_t buttonsHeld = 0;
bool cursorKnown = false;
const CursorImage* lastCursor = nullptr;

uint16_t buttonBit(uint8_t button) {
    if (button == 1) return MouseRight;
    if (button == 2) return MouseMiddle;
    return MouseLeft;
}

uint16_t mouseMessage(const HostEvent& ev) {
    static const uint16_t downs[3] = {MsgLButtonDown, MsgRButtonDown, MsgMButtonDown};
    static const uint16_t ups[3] = {MsgLButtonUp, MsgRButtonUp, MsgMButtonUp};
    int b = ev.button < 3 ? ev.button : 0;
    if (ev.type == HostEvent::MouseDown) return downs[b];
    if (ev.type == HostEvent::MouseUp) return ups[b];
    if (ev.type == HostEvent::Wheel) return MsgMouseWheel;
    return MsgMouseMove;
}

void setHostCursor(const Cursor* c) {
    const CursorImage* image = c && !c->arrow ? &c->image : nullptr;
    if (cursorKnown && image == lastCursor) return;
    cursorKnown = true;
    lastCursor = image;
    host()->setCursor(image);
}

Wnd* mainWindow() {
    Wnd* w = firstRoot();
    while (w && w->below) w = w->below;
    return w;
}

Wnd* keyTarget() {
    if (isWindow(focus)) return focus;
    if (Wnd* a = activeWindow()) return a;
    return mainWindow();
}

void mouseEvent(const HostEvent& ev) {
    if (ev.type == HostEvent::MouseDown) buttonsHeld |= buttonBit(ev.button);
    if (ev.type == HostEvent::MouseUp) buttonsHeld &= uint16_t(~buttonBit(ev.button));
    bool onScreen = ev.x >= 0 && ev.x < ScreenWidth && ev.y >= 0 && ev.y < ScreenHeight;
    // Off the screen (the letterbox) only a capturing window still follows the mouse.
    bool captured = isWindow(capture);
    if (!onScreen && !(captured && ev.type != HostEvent::MouseDown)) return;
    if (menuMouseEvent(ev)) {
        setHostCursor(nullptr);
        return;
    }
    Wnd* target = captured ? capture : windowAt(ev.x, ev.y);
    if (!target) return;
    if (ev.type == HostEvent::MouseMove) setHostCursor(classOf(target).cursor);
    Point o = clientToScreen(target, Point{0, 0});
    uint16_t keys = buttonsHeld | (ev.shift ? MouseShift : 0) | (ev.ctrl ? MouseCtrl : 0);
    const uint16_t wParam = ev.type == HostEvent::Wheel ? uint16_t(int16_t(ev.wheel)) : keys;
    queueMessage(target, mouseMessage(ev), wParam, packXY(ev.x - o.x, ev.y - o.y));
}

void keyEvent(const HostEvent& ev) {
    if (menuKeyEvent(ev)) return;
    Wnd* target = keyTarget();
    if (!target) return;
    bool down = ev.type == HostEvent::KeyDown;
    uint16_t msg = ev.alt ? (down ? MsgSysKeyDown : MsgSysKeyUp) : (down ? MsgKeyDown : MsgKeyUp);
    int32_t lParam = (ev.alt ? KeyAltFlag : 0) | (ev.ctrl ? KeyCtrlFlag : 0) | (ev.shift ? KeyShiftFlag : 0);
    queueMessage(target, msg, ev.key, lParam);
}

void textEvent(const HostEvent& ev) {
    // An Alt+key arrives as a key and as text; the key is the one that counts.
    if (ev.alt || menuKeyEvent(ev)) return;
    Wnd* target = keyTarget();
    if (target) queueMessage(target, MsgChar, uint8_t(ev.ch), 0);
}

void quitEvent() {
    if (Wnd* w = mainWindow()) queueMessage(w, MsgClose, 0, 0);
    else postQuitMessage(0);
}

void handleEvent(const HostEvent& ev) {
    switch (ev.type) {
    case HostEvent::MouseMove:
    case HostEvent::MouseDown:
    case HostEvent::MouseUp:
    case HostEvent::Wheel: mouseEvent(ev); return;
    case HostEvent::KeyDown:
    case HostEvent::KeyUp: keyEvent(ev); return;
    case HostEvent::Text: textEvent(ev); return;
    case HostEvent::Quit: quitEvent(); return;
    default: return;
    }
}

}  // namespace

// Stops after a button: what follows it (keys typed right after a click)
// is read once the click has been handled, so it reaches the window the
// click gave the focus to.
void pumpHostEvents() {
    if (!host()) return;
    HostEvent ev;
    while (host()->pollEvent(ev)) {
        handleEvent(ev);
        if (ev.type == HostEvent::MouseDown || ev.type == HostEvent::MouseUp) return;
    }
}

bool containsWindow(const Wnd* ancestor, const Wnd* wnd) {
    for (; wnd; wnd = isChild(wnd) ? wnd->parent : nullptr)
        if (wnd == ancestor) return true;
    return false;
}

void forgetFocusIn(Wnd* wnd) {
    if (focus && containsWindow(wnd, focus)) focus = nullptr;
    if (capture && containsWindow(wnd, capture)) capture = nullptr;
}

Wnd* setFocus(Wnd* wnd) {
    Wnd* old = isWindow(focus) ? focus : nullptr;
    if (wnd && !isWindow(wnd)) return old;
    if (wnd == old) return old;
    focus = wnd;
    if (old) sendMessage(old, MsgKillFocus, 0, 0);
    if (wnd && focus == wnd) sendMessage(wnd, MsgSetFocus, 0, 0);
    return old;
}

Wnd* focusWindow() { return isWindow(focus) ? focus : nullptr; }

Wnd* setCapture(Wnd* wnd) {
    Wnd* old = captureWindow();
    capture = isWindow(wnd) ? wnd : nullptr;
    return old;
}

void releaseCapture() { capture = nullptr; }

Wnd* captureWindow() { return isWindow(capture) ? capture : nullptr; }

}  // namespace plat
