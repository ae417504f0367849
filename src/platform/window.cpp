// Window classes, the window tree and its z-order, geometry, visibility and
// texts, and the cursors and icon handed to the host.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dc_internal.h"
#include "platform/font.h"
#include "platform/resource.h"
#include "platform/window_internal.h"

namespace plat {

namespace {

// Classes, windows, cursors and icons live in fixed tables, so pointers to their records stay
// valid without heap allocation, and a full table makes the request fail or fall back. Windows are
// linked into sibling lists kept topmost first, while stackingOrder turns the tree into the
// back-to-front list that hit testing walks in reverse. Each window draws into its own surface:
// creation and resizing rebuild it and redraw the frame, then invalidate the client area so that
// painting follows later.
constexpr int MaxClasses = 64;
constexpr int MaxClassName = 64;
constexpr int MaxCursors = 32;
constexpr int MaxIcons = 16;
constexpr Color CaptionColor = 0x000080;
constexpr Color FrameFillColor = 0xC0C0C0;

struct ClassRec {
    bool used = false;
    // Own copy of the class name; registerClass points cls.name here, so the caller's string need
    // not outlive the call.
    char name[MaxClassName] = {};
    WndClass cls;
};

ClassRec classes[MaxClasses];
Wnd slots[MaxWindows];
Wnd* roots = nullptr;  // parentless windows, topmost first
Wnd* active = nullptr;

struct CursorRec {
    // Null marks a free record. Otherwise it is the lookup key, compared by address.
    const CursorDef* def = nullptr;
    Cursor cursor;
};
CursorRec cursors[MaxCursors];
// Returned by loadCursor for a null or unknown name, and when the cursor table is full.
Cursor arrowCursor{{}, true};

struct IconRec {
    const PictureDef* def = nullptr;
    Icon icon;
};
IconRec icons[MaxIcons];

// Returns the index into classes, which is also what Wnd::cls stores, or -1 for a null or unknown
// name. Case is ignored.
int findClass(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < MaxClasses; ++i)
        if (classes[i].used && strcasecmp(classes[i].name, name) == 0) return i;
    return -1;
}

// The list is chosen from the style and parent, so both must be set before a window is linked and
// must not change while it is linked; otherwise unlink would update the wrong head.
Wnd** listHeadOf(Wnd* w) {
    if (isChild(w)) return &w->parent->firstChild;
    if (w->parent) return &w->parent->firstPopup;
    return &roots;
}

// The window must be in its list. With no neighbour above it is the topmost one, so the list head
// itself moves down to the next sibling.
void unlink(Wnd* w) {
    Wnd** head = listHeadOf(w);
    if (w->above) w->above->below = w->below;
    else *head = w->below;
    if (w->below) w->below->above = w->above;
    w->above = w->below = nullptr;
}

// Expects a window that is not linked at present; raiseWindow therefore unlinks first.
void linkTop(Wnd* w) {
    Wnd** head = listHeadOf(w);
    w->above = nullptr;
    w->below = *head;
    if (*head) (*head)->above = w;
    *head = w;
}

// Gives null for an empty list. Callers start here and follow above to visit siblings from back to
// front.
Wnd* bottomOf(Wnd* head) {
    while (head && head->below) head = head->below;
    return head;
}

void linkBottom(Wnd* w) {
    Wnd* last = bottomOf(*listHeadOf(w));
    if (!last) return linkTop(w);
    last->below = w;
    w->above = last;
    w->below = nullptr;
}

// Either bit is enough: a captioned window without the modal frame also counts as modal for
// stacking and activation.
bool isModal(const Wnd* w) { return (w->style & (StyleModalFrame | StyleCaption)) != 0; }

// Working state of one stackingOrder call: the caller's output array and the modal windows held
// back for the second pass.
struct Stacking {
    Wnd** out;
    int max;
    int n = 0;
    Wnd* deferred[MaxWindows];
    int deferredCount = 0;
};

// Writes the owner before its popups, so that popups land above it. In the first pass a modal
// popup is held back with everything it owns; in the second, nested popups are written directly.
// Once max is reached further windows are dropped, though the walk goes on.
void collect(Wnd* w, bool modalPass, Stacking& st) {
    if (st.n < st.max) st.out[st.n++] = w;
    for (Wnd* p = bottomOf(w->firstPopup); p; p = p->above) {
        if (!modalPass && isModal(p)) st.deferred[st.deferredCount++] = p;
        else collect(p, modalPass, st);
    }
}

Rect screenRectOf(const Wnd* w) {
    Point o = windowScreenOrigin(w);
    return Rect{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
}

// The deepest visible child under the point; disabled children are passed
// over when only enabled ones may take the point.
Wnd* childAt(Wnd* w, int x, int y, bool enabledOnly) {
    // A point on the frame, caption or menu bar, or clipped away by an ancestor, belongs to the
    // window itself and not to a child.
    if (!visibleClientOnScreen(w).contains(x, y)) return w;
    // The list runs topmost first, so the first match is the one in front.
    for (Wnd* c = w->firstChild; c; c = c->below) {
        if (!c->visible || (enabledOnly && !c->enabled)) continue;
        if (screenRectOf(c).contains(x, y)) return childAt(c, x, y, enabledOnly);
    }
    return w;
}

// Gives the deepest window under the point. With enabledOnly, a disabled top-level window or popup
// still blocks what lies behind it: a click on it yields null, not the window underneath.
Wnd* hitTest(int x, int y, bool enabledOnly) {
    Wnd* order[MaxWindows];
    int modalStart = 0;
    int n = stackingOrder(order, MaxWindows, &modalStart);
    for (int i = n - 1; i >= 0; --i) {
        Wnd* w = order[i];
        if (!w->visible || !screenRectOf(w).contains(x, y)) continue;
        if (enabledOnly && !w->enabled) return nullptr;
        return childAt(w, x, y, enabledOnly);
    }
    return nullptr;
}

Wnd* allocateWindow() {
    for (Wnd& w : slots)
        if (!w.used) {
            // Resetting the slot clears whatever its previous window left, before the slot is
            // claimed.
            w = Wnd{};
            w.used = true;
            return &w;
        }
    return nullptr;
}

// A class with no brush or a hollow one gets white as the starting colour of its surface.
Color backgroundColor(const WndClass& cls) {
    return cls.background && !cls.background->hollow ? cls.background->color : 0xFFFFFF;
}

// Keeps the top-left part common to both sizes and fills the rest with the class background.
// Growing from 100x50 to 120x40 keeps 100x40 pixels. Negative sizes become zero.
void resizeSurface(Wnd* w, int width, int height) {
    Surface fresh(std::max(width, 0), std::max(height, 0), backgroundColor(classOf(w)));
    int cw = std::min(fresh.width, w->surface.width), ch = std::min(fresh.height, w->surface.height);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) fresh.at(x, y) = w->surface.at(x, y);
    w->surface = std::move(fresh);
}

std::string titleNote;
const Wnd* hostTitled;  // the window whose title the host shows

void tellHostTitle(const Wnd* w) {
    if (w->parent || !host()) return;
    host()->setTitle((w->title + titleNote).c_str());
    hostTitled = w;
}

void tellHostIcon(const Wnd* w) {
    const Icon* icon = classOf(w).icon;
    if (!w->parent && icon && host()) host()->setIcon(icon->width, icon->height, icon->bits);
}

// The creator's instance is preferred as the source of the menu, with the class's own as fallback.
// Null when the class names no menu.
Menu* classMenu(const WndClass& cls, Module* instance) {
    return cls.menuName ? loadMenu(instance ? instance : cls.instance, cls.menuName) : nullptr;
}

void releaseSlot(Wnd* w) {
    // Must come first, since the links and the style that selects the list are wiped with the slot
    // below. Children and popups must already be gone, as they point back to this window as their
    // parent.
    unlink(w);
    if (w->paintDc) freeDc(w->paintDc);
    // The window owns its menu, whether it was passed to createWindow or loaded from the class.
    if (w->menu) destroyMenu(w->menu);
    if (active == w) active = nullptr;
    *w = Wnd{};
}

// Shared by creation and showWindow. Invalidation and damage happen only when the visible flag
// really changes, so showing a visible window can still activate it but repaints nothing.
void showOnly(Wnd* w, bool show, bool activate) {
    bool wasVisible = w->visible;
    w->visible = show;
    if (show && !wasVisible) invalidateTree(w);
    if (!show && wasVisible) {
        // Focus must not stay in a hidden tree, so it is dropped when it lies on this window or
        // anywhere inside it.
        Wnd* focus = focusWindow();
        if (focus && containsWindow(w, focus)) setFocus(nullptr);
        if (active == w) active = nullptr;
    }
    // A plain popup, such as one with neither caption nor modal frame, is shown without taking
    // activation from its owner.
    if (show && activate && !isChild(w) && (!w->parent || isModal(w))) active = w;
    if (show != wasVisible) damageWindow(w);
}

}  // namespace

Wnd* windowSlots() { return slots; }
// The index is used unchecked, so the window must be live.
const WndClass& classOf(const Wnd* wnd) { return classes[wnd->cls].cls; }
Wnd* firstRoot() { return roots; }
Wnd* activeWindow() { return isWindow(active) ? active : nullptr; }
void setActiveWindow(Wnd* wnd) { active = wnd; }

// Rejects a missing name or procedure, a duplicate name and a name of 64 or more characters, since
// the 64-byte buffer also holds the terminator. Menu name, background and the other pointers are
// stored as given and must stay valid as long as the class is used.
bool registerClass(const WndClass& cls) {
    if (!cls.name || !cls.proc || std::strlen(cls.name) >= size_t(MaxClassName)) return false;
    if (findClass(cls.name) >= 0) return false;
    for (ClassRec& rec : classes) {
        if (rec.used) continue;
        rec.used = true;
        std::strcpy(rec.name, cls.name);
        rec.cls = cls;
        rec.cls.name = rec.name;
        return true;
    }
    return false;
}

bool isClassRegistered(const char* name) { return findClass(name) >= 0; }

// Thickness of the frame on each side. The modal frame takes precedence when both border styles
// are set.
int frameInset(const Wnd* w) {
    if (w->style & StyleModalFrame) return ModalFrameWidth;
    return (w->style & StyleBorder) ? 1 : 0;
}

// Height above the client area: frame, then caption, then menu bar. A child has no menu bar.
int nonClientTop(const Wnd* w) {
    int top = frameInset(w);
    if (w->style & StyleCaption) top += CaptionHeight;
    if (w->menu && !isChild(w)) top += MenuBarHeight;
    return top;
}

Point clientOrigin(const Wnd* w) { return Point{frameInset(w), nonClientTop(w)}; }

// Roots and popups already hold screen coordinates; a child adds its parent's origin and client
// offset. With a parent at (100, 50) that has only a thin border, a child at (10, 20) starts at
// (111, 71).
Point windowScreenOrigin(const Wnd* w) {
    if (!isChild(w)) return Point{w->rect.left, w->rect.top};
    Point p = windowScreenOrigin(w->parent);
    Point c = clientOrigin(w->parent);
    return Point{p.x + c.x + w->rect.left, p.y + c.y + w->rect.top};
}

// The client area clipped to the screen and, for a child, to each ancestor's client area in turn.
// The result may be empty.
Rect visibleClientOnScreen(const Wnd* w) {
    Point o = windowScreenOrigin(w);
    Point c = clientOrigin(w);
    Rect client = clientRect(w);
    Rect r{o.x + c.x, o.y + c.y, o.x + c.x + client.right, o.y + c.y + client.bottom};
    r = intersect(r, Rect{0, 0, ScreenWidth, ScreenHeight});
    return isChild(w) ? intersect(r, visibleClientOnScreen(w->parent)) : r;
}

// Lists roots and popups from back to front, modal ones last; children are left out. If root A
// owns plain popup P and modal D, and root B lies above A, the result is A, P, B, D with
// modalStart 3.
int stackingOrder(Wnd** out, int max, int* modalStart) {
    Stacking st;
    st.out = out;
    st.max = max;
    for (Wnd* r = bottomOf(roots); r; r = r->above) {
        if (isModal(r)) st.deferred[st.deferredCount++] = r;
        else collect(r, false, st);
    }
    *modalStart = st.n;
    // Deferring happens only in the first pass, so this list does not grow.
    int deferredCount = st.deferredCount;
    for (int i = 0; i < deferredCount; ++i) collect(st.deferred[i], true, st);
    return st.n;
}

Wnd* topWindowAt(int x, int y) { return hitTest(x, y, false); }
Wnd* windowAt(int screenX, int screenY) { return hitTest(screenX, screenY, true); }

Wnd* createWindow(const char* className, const char* title, uint32_t style, int x, int y, int w, int h,
                  Wnd* parent, Menu* menu, Module* instance) {
    int cls = findClass(className);
    // The early failures up to the slot allocation leave the passed menu untouched; it becomes the
    // window's own only when stored below.
    if (cls < 0 || (parent && !isWindow(parent))) return nullptr;
    if ((style & StyleChild) && !parent) return nullptr;
    Wnd* wnd = allocateWindow();
    if (!wnd) return nullptr;
    // A default x also overrides y, and a default width also overrides the height.
    if (x == UseDefault) x = y = 0;
    if (w == UseDefault) {
        w = ScreenWidth;
        h = ScreenHeight;
    }
    // A popup owned by a child belongs to that child's top-level window.
    while (parent && !(style & StyleChild) && isChild(parent)) parent = parent->parent;
    // Style, parent, rectangle and menu are filled in before linking and drawing, because the list
    // choice, the client area and the frame all depend on them.
    wnd->cls = cls;
    wnd->style = style;
    wnd->parent = parent;
    wnd->rect = Rect{x, y, x + std::max(w, 0), y + std::max(h, 0)};
    wnd->enabled = !(style & StyleDisabled);
    wnd->instance = instance ? instance : classes[cls].cls.instance;
    std::snprintf(wnd->title, sizeof wnd->title, "%s", title ? title : "");
    if (!(style & StyleChild)) wnd->menu = menu ? menu : classMenu(classes[cls].cls, instance);
    // A new child goes behind its siblings, whereas a new root or popup goes in front.
    if (style & StyleChild) linkBottom(wnd);
    else linkTop(wnd);
    resizeSurface(wnd, wnd->rect.width(), wnd->rect.height());
    drawNonClient(wnd);
    invalidate(wnd, nullptr, true);
    tellHostTitle(wnd);
    tellHostIcon(wnd);
    // The window is linked and has its surface by now, so the handler can create children or move
    // it. A result of -1 cancels the creation.
    if (sendMessage(wnd, MsgCreate, 0, 0) == -1) {
        destroyWindow(wnd);
        return nullptr;
    }
    // The create handler may have destroyed the window, hence the check here and again after
    // showing.
    if (isWindow(wnd) && (style & StyleVisible)) showOnly(wnd, true, true);
    return isWindow(wnd) ? wnd : nullptr;
}

// The handler runs while children and popups still exist. Each recursive call unlinks its window,
// so the loops reread the list head until it is empty.
void destroyWindow(Wnd* wnd) {
    if (!isWindow(wnd)) return;
    sendMessage(wnd, MsgDestroy, 0, 0);
    // The destroy handler may have destroyed some of them itself.
    while (isWindow(wnd) && wnd->firstChild) destroyWindow(wnd->firstChild);
    while (isWindow(wnd) && wnd->firstPopup) destroyWindow(wnd->firstPopup);
    // Handlers run during the steps above may have destroyed this window already, in which case
    // its slot must not be released again.
    if (!isWindow(wnd)) return;
    closeMenusOf(wnd);
    forgetFocusIn(wnd);
    forgetCaretOf(wnd);
    killWindowTimers(wnd);
    removeWindowMessages(wnd);
    // Needs the rectangle and visible flag, so it has to precede releaseSlot.
    if (isVisible(wnd)) damageWindow(wnd);
    releaseSlot(wnd);
}

// The range test comes before the read of used, so null or a pointer outside the table is not
// dereferenced.
bool isWindow(const Wnd* wnd) {
    return wnd && wnd >= slots && wnd < slots + MaxWindows && wnd->used;
}

void showWindow(Wnd* wnd, Show how) {
    if (!isWindow(wnd)) return;
    // Maximizing, minimizing and restoring act on the host's window, so for children and popups
    // these modes only show.
    bool top = !isChild(wnd) && !wnd->parent && host();
    switch (how) {
    case Show::Hide: showOnly(wnd, false, false); return;
    case Show::Show: showOnly(wnd, true, true); return;
    case Show::ShowNoActivate: showOnly(wnd, true, false); return;
    case Show::Maximize:
        showOnly(wnd, true, true);
        if (top) host()->maximize();
        return;
    case Show::Minimize:
        // The window keeps its visible flag while minimized; isMinimized asks the host instead.
        showOnly(wnd, true, false);
        if (top) host()->minimize();
        return;
    case Show::Restore:
        showOnly(wnd, true, true);
        if (top) host()->restore();
        return;
    }
}

bool isVisible(const Wnd* wnd) {
    if (!isWindow(wnd) || !wnd->visible) return false;
    return !isChild(wnd) || isVisible(wnd->parent);
}

bool isMinimized(const Wnd* wnd) {
    return isWindow(wnd) && !isChild(wnd) && !wnd->parent && host() && host()->isMinimized();
}

void raiseWindow(Wnd* wnd) {
    if (!isWindow(wnd)) return;
    unlink(wnd);
    linkTop(wnd);
    damageWindow(wnd);
}

void lowerWindow(Wnd* wnd) {
    if (!isWindow(wnd)) return;
    unlink(wnd);
    linkBottom(wnd);
    damageWindow(wnd);
}

void moveWindow(Wnd* wnd, int x, int y, int w, int h, bool repaint) {
    if (!isWindow(wnd)) return;
    w = std::max(w, 0);
    h = std::max(h, 0);
    bool resized = w != wnd->rect.width() || h != wnd->rect.height();
    // Damage is reported before and after the change, so that both the uncovered old place and the
    // new one are composed again.
    damageWindow(wnd);
    wnd->rect = Rect{x, y, x + w, y + h};
    if (resized) {
        // A pure move keeps the surface and its pixels; only a new size rebuilds it.
        resizeSurface(wnd, w, h);
        drawNonClient(wnd);
        // A pending update may reach past the new, smaller client area, so it is cut to it. This
        // relies on rect having been changed already.
        if (wnd->updatePending) wnd->update = intersect(wnd->update, clientRect(wnd));
    }
    if (resized || repaint) invalidate(wnd, nullptr, true);
    damageWindow(wnd);
}

Rect windowRect(const Wnd* wnd) { return isWindow(wnd) ? wnd->rect : Rect{}; }

// The top inset is already part of nonClientTop, so one more inset covers the bottom. A 100x50
// window with only a thin border has a 98x48 client area. A window smaller than its frame gives
// zero, not a negative size.
Rect clientRect(const Wnd* wnd) {
    if (!isWindow(wnd)) return Rect{};
    int inset = frameInset(wnd);
    return Rect{0, 0, std::max(wnd->rect.width() - 2 * inset, 0),
                std::max(wnd->rect.height() - nonClientTop(wnd) - inset, 0)};
}

Point clientToScreen(const Wnd* wnd, Point p) {
    if (!isWindow(wnd)) return p;
    Point o = windowScreenOrigin(wnd);
    Point c = clientOrigin(wnd);
    return Point{o.x + c.x + p.x, o.y + c.y + p.y};
}

void setWindowText(Wnd* wnd, const char* text) {
    if (!isWindow(wnd)) return;
    std::snprintf(wnd->title, sizeof wnd->title, "%s", text ? text : "");
    tellHostTitle(wnd);
    if (wnd->style & StyleCaption) drawNonClient(wnd);
}

void setTitleNote(const char* note) {
    titleNote = note ? note : "";
    if (isWindow(hostTitled)) tellHostTitle(hostTitled);
}

// The buffer ends in a terminator even when the text is cut: "Options" with size 5 gives "Opti"
// and returns 4. An invalid window gives an empty string.
int windowText(const Wnd* wnd, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = 0;
    if (!isWindow(wnd)) return 0;
    int n = std::min(int(std::strlen(wnd->title)), size - 1);
    std::memcpy(buf, wnd->title, size_t(n));
    buf[n] = 0;
    return n;
}

Wnd* parentOf(const Wnd* wnd) { return isWindow(wnd) ? wnd->parent : nullptr; }
Module* instanceOf(const Wnd* wnd) { return isWindow(wnd) ? wnd->instance : nullptr; }
const char* classNameOf(const Wnd* wnd) { return isWindow(wnd) ? classOf(wnd).name : nullptr; }

// Disabling also takes the focus away if it is on this window or inside it; enabling does not
// bring it back.
void enableWindow(Wnd* wnd, bool enable) {
    if (!isWindow(wnd)) return;
    wnd->enabled = enable;
    Wnd* focus = focusWindow();
    if (!enable && focus && containsWindow(wnd, focus)) setFocus(nullptr);
}

// Tests the window's own flag only; a disabled ancestor does not change the result.
bool isEnabled(const Wnd* wnd) { return isWindow(wnd) && wnd->enabled; }

// Draws straight into the window's surface in whole-window coordinates, and does nothing for a
// window without frame, caption or menu bar.
void drawNonClient(Wnd* w) {
    int inset = frameInset(w);
    Rect whole{0, 0, w->surface.width, w->surface.height};
    if (inset == 0 && !(w->style & StyleCaption) && !(w->menu && !isChild(w))) return;
    Dc* dc = makeWindowDc(w, &w->surface, Point{0, 0}, whole);
    Brush black{false, 0x000000}, fill{false, FrameFillColor}, caption{false, CaptionColor};
    // One-pixel rings from the outside in: the outermost black, the rest in the frame colour.
    for (int i = 0; i < inset; ++i)
        frameRect(dc, Rect{i, i, whole.right - i, whole.bottom - i}, i == 0 ? &black : &fill);
    if (w->style & StyleCaption) {
        Rect bar{inset, inset, whole.right - inset, inset + CaptionHeight};
        fillRect(dc, bar, &caption);
        selectFont(dc, systemFont());
        setBkMode(dc, BkMode::Transparent);
        setTextColor(dc, 0xFFFFFF);
        int len = int(std::strlen(w->title));
        Size ext = textExtent(dc, w->title, len);
        textOut(dc, bar.left + (bar.width() - ext.cx) / 2, bar.top + (bar.height() - ext.cy) / 2, w->title, len);
    }
    freeDc(dc);
    if (w->menu && !isChild(w)) drawMenuBarInto(w);
}

// Caches one record per definition, so repeated loads of a name return the same pointer.
Cursor* loadCursor(Module* instance, const char* name) {
    const CursorDef* def = name ? findCursor(name) : nullptr;
    if (!def) return &arrowCursor;
    for (CursorRec& rec : cursors) {
        if (rec.def == def) return &rec.cursor;
        // Records fill from the front and are not released, so the first free one proves that the
        // definition is not cached further on.
        if (rec.def) continue;
        rec.def = def;
        rec.cursor.image = CursorImage{def->width, def->height, def->hotX, def->hotY, def->bits, def->mask};
        return &rec.cursor;
    }
    return &arrowCursor;
}

// Caches like loadCursor, but has no fallback picture: an unknown name or a full table gives null.
Icon* loadIcon(Module* instance, const char* name) {
    const PictureDef* def = name ? findIcon(name) : nullptr;
    if (!def) return nullptr;
    for (IconRec& rec : icons) {
        if (rec.def == def) return &rec.icon;
        if (rec.def) continue;
        rec.def = def;
        rec.icon = Icon{def->width, def->height, def->bits};
        return &rec.icon;
    }
    return nullptr;
}

void messageBeep() {
    if (host()) host()->beep();
}

void setClipboardText(const std::string& text) {
    if (host()) host()->setClipboardText(text);
}

std::string clipboardText() { return host() ? host()->clipboardText() : std::string(); }

// Flashes the host's window whichever window is passed; false means an invalid window or no host.
bool flashWindow(Wnd* wnd, bool invert) {
    if (!isWindow(wnd) || !host()) return false;
    host()->flash(invert);
    return true;
}

}  // namespace plat
