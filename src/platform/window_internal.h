// Inside the window system only: the window record and what the window,
// queue, paint, input and menu files share.
#pragma once
#include <cstdint>

#include "platform/damage.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace plat {

constexpr int MaxWindows = 256;
constexpr int MaxTitle = 128;
constexpr int CaptionHeight = 18;
constexpr int ModalFrameWidth = 3;

struct Cursor {
    CursorImage image;
    bool arrow = false;  // the standard arrow: the host gets a null image
};

struct Icon {
    int width = 0, height = 0;
    const uint8_t* bits = nullptr;
};

struct Wnd {
    bool used = false;
    int cls = -1;  // index into the class table
    char title[MaxTitle] = {};
    uint32_t style = 0;
    Rect rect;            // children: in the parent's client area; others: on the screen
    Wnd* parent = nullptr;  // children: the parent; popups: the owner (a non-child window)
    // Z-order lists, topmost first: children, and the popups this window owns.
    Wnd* firstChild = nullptr;
    Wnd* firstPopup = nullptr;
    Wnd* above = nullptr;
    Wnd* below = nullptr;
    bool visible = false;
    bool enabled = true;
    Menu* menu = nullptr;
    Module* instance = nullptr;
    Surface surface;  // the whole window, non-client parts included
    bool updatePending = false;
    bool erasePending = false;
    Rect update;       // client coordinates
    Dc* paintDc = nullptr;
};

inline bool isChild(const Wnd* w) { return (w->style & StyleChild) != 0; }

// window.cpp
Wnd* windowSlots();  // MaxWindows records
const WndClass& classOf(const Wnd* wnd);
Wnd* firstRoot();
int frameInset(const Wnd* wnd);       // border or modal frame width
int nonClientTop(const Wnd* wnd);     // frame, caption and menu bar above the client area
Point clientOrigin(const Wnd* wnd);   // the client area's corner on the window surface
Point windowScreenOrigin(const Wnd* wnd);
Rect visibleClientOnScreen(const Wnd* wnd);  // the client area clipped by every ancestor
// The non-child windows in stacking order, bottom first. Windows from
// modalStart on are modal (dialogs, message boxes): they lie above an open menu.
int stackingOrder(Wnd** out, int max, int* modalStart);
// The topmost visible window under a screen point, enabled or not.
Wnd* topWindowAt(int x, int y);
Wnd* activeWindow();
void setActiveWindow(Wnd* wnd);
void drawNonClient(Wnd* wnd);

// window_paint.cpp
void damageScreen(const Rect& onScreen);  // that part of the screen is to be composed again
void damageWindow(const Wnd* wnd);        // the window's whole area, as it lies now
void invalidateTree(Wnd* wnd);  // the window and its children, with erase
void forgetCaretOf(Wnd* wnd);
bool screenChangesPending();  // composed or not, yet to be presented
DamageList takeScreenChanges();  // what composing changed since the last call
int32_t eraseWithClassBrush(Wnd* wnd);

// window_queue.cpp
void removeWindowMessages(Wnd* wnd);
void killWindowTimers(Wnd* wnd);
void queueMessage(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);

// window_input.cpp
void pumpHostEvents();
void forgetFocusIn(Wnd* wnd);  // focus and capture leave a window that goes away
bool containsWindow(const Wnd* ancestor, const Wnd* wnd);

// menu.cpp
bool menuMouseEvent(const HostEvent& ev);  // true when the menu took the event
bool menuKeyEvent(const HostEvent& ev);
void composeMenus(Surface& screen, const Rect& clip);
bool menuCovers(int x, int y);
void closeMenusOf(Wnd* owner);
void drawMenuBarInto(Wnd* wnd);

}  // namespace plat
