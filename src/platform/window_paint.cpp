// Invalidation and painting, the compositor that stacks the windows' retained
// surfaces onto the screen, the caret, and screenshots. The compositor redraws
// only the damaged parts of the screen and tells the host which parts changed.
#include <algorithm>

#include "platform/damage.h"
#include "platform/dc_internal.h"
#include "platform/png.h"
#include "platform/window_internal.h"

namespace plat {

namespace {

Rect screenRect() { return Rect{0, 0, ScreenWidth, ScreenHeight}; }

DamageList wholeScreen() {
    DamageList d;
    d.add(screenRect());
    return d;
}

Surface screenSurface(ScreenWidth, ScreenHeight, 0x000000);
// Starts as the whole screen, so the first composeScreen paints everything, even before a window
// has reported damage.
DamageList toCompose = wholeScreen();
DamageList toPresent;  // composed since the last present

// The one caret shared by all windows. It is inverted straight into screenSurface and kept in no
// window's surface, so it is erased by damaging its rectangle and composing the windows there
// again.
struct Caret {
    Wnd* owner = nullptr;
    bool solid = true;
    Surface shape;  // bitmap carets: set pixels invert
    int width = 0, height = 0;
    Point pos;
    int hideLevel = 1;  // shown at 0
};
Caret caret;

Rect windowOnScreen(const Wnd* w) {
    Point o = windowScreenOrigin(w);
    return Rect{o.x, o.y, o.x + w->surface.width, o.y + w->surface.height};
}

// Writes without a bounds check, so clip must lie on the screen; damageScreen sees to that. With
// at.x = 100 and r.left = 130, each row is read from source column 30.
void blit(const Surface& src, Point at, const Rect& clip) {
    Rect r = intersect(clip, Rect{at.x, at.y, at.x + src.width, at.y + src.height});
    for (int y = r.top; y < r.bottom; ++y) {
        const Color* from = &src.pixels[size_t(y - at.y) * size_t(src.width) + size_t(r.left - at.x)];
        std::copy(from, from + r.width(), &screenSurface.at(r.left, y));
    }
}

Wnd* bottomChild(Wnd* w) {
    Wnd* c = w->firstChild;
    while (c && c->below) c = c->below;
    return c;
}

// The whole window as it shows through its ancestors' client areas.
Rect windowArea(const Wnd* w) {
    Rect r = windowOnScreen(w);
    return isChild(w) ? intersect(r, visibleClientOnScreen(w->parent)) : r;
}

Rect caretOnScreen() {
    if (!isWindow(caret.owner)) return Rect{};
    Point at = clientToScreen(caret.owner, caret.pos);
    return Rect{at.x, at.y, at.x + caret.width, at.y + caret.height};
}

bool covers(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Windows are opaque: below the topmost child that covers all of r nothing shows.
Wnd* coveringChild(Wnd* w, const Rect& r) {
    for (Wnd* c = w->firstChild; c; c = c->below)
        if (c->visible && covers(windowOnScreen(c), r)) return c;
    return nullptr;
}

void composeTree(Wnd* w, const Rect& clip) {
    Rect r = intersect(clip, windowOnScreen(w));
    if (r.empty()) return;
    Point o = clientToScreen(w, Point{0, 0});
    Rect client = clientRect(w);
    Rect childClip = intersect(r, Rect{o.x, o.y, o.x + client.right, o.y + client.bottom});
    // A child can stand in for this window only if the client area holds all of r. If r takes in
    // some of the caption or border, those pixels must come from the window's own surface.
    Wnd* cover = covers(childClip, r) ? coveringChild(w, r) : nullptr;
    if (!cover) blit(w->surface, Point{windowOnScreen(w).left, windowOnScreen(w).top}, r);
    // Going upward from the covering child skips the hidden siblings below it, while those above
    // are still drawn over it.
    for (Wnd* c = cover ? cover : bottomChild(w); c; c = c->above)
        if (c->visible) composeTree(c, childClip);
}

bool caretPixelShows(int x, int y) {
    return topWindowAt(x, y) == caret.owner && !menuCovers(x, y);
}

// Only where the screen was just composed: elsewhere the caret is already inverted.
void drawCaret(const DamageList& composed) {
    // The owner may have been destroyed or hidden since the caret was made, so both are checked at
    // each drawing.
    if (!isWindow(caret.owner) || caret.hideLevel > 0 || !isVisible(caret.owner)) return;
    Rect clip = visibleClientOnScreen(caret.owner);
    Point at = clientToScreen(caret.owner, caret.pos);
    for (int y = 0; y < caret.height; ++y)
        for (int x = 0; x < caret.width; ++x) {
            int sx = at.x + x, sy = at.y + y;
            if (!caret.solid && caret.shape.at(x, y) == 0) continue;
            if (!clip.contains(sx, sy) || !composed.covers(sx, sy) || !caretPixelShows(sx, sy)) continue;
            // Inverting twice restores the pixel: 0x000000 becomes 0xFFFFFF and then 0x000000
            // again. Each pixel must therefore be inverted only once per composition.
            screenSurface.at(sx, sy) ^= 0xFFFFFF;
        }
}

// Takes area in client coordinates and clips in surface coordinates: with the client corner at (1,
// 19), an area starting at (10, 10) is clipped from (11, 29). The caller has to free the Dc.
Dc* clientDc(Wnd* w, const Rect& area) {
    Point c = clientOrigin(w);
    Rect clip{c.x + area.left, c.y + area.top, c.x + area.right, c.y + area.bottom};
    return makeWindowDc(w, &w->surface, c, clip);
}

void composeArea(Wnd* const* order, int n, int modalStart, const Rect& area) {
    // Searches from the top for a visible window that hides everything below it in this area. If
    // order[2] of four windows covers it, only windows 2 and 3 are composed.
    int first = n - 1;
    while (first >= 0 && !(order[first]->visible && covers(windowOnScreen(order[first]), area))) --first;
    // No single window fills the area, so gaps may show between them; they are blackened first, or
    // old pixels would remain.
    if (first < 0) {
        first = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            Color* row = &screenSurface.at(area.left, y);
            std::fill(row, row + area.width(), 0x000000);
        }
    }
    for (int i = first; i < n; ++i) {
        // Menus go over the ordinary windows and under the modal ones. If first is already past
        // modalStart, a modal window covers the area and the menus are skipped.
        if (i == modalStart) composeMenus(screenSurface, area);
        if (order[i]->visible) composeTree(order[i], area);
    }
    if (modalStart >= n) composeMenus(screenSurface, area);
}

}  // namespace

void damageScreen(const Rect& r) { toCompose.add(intersect(r, screenRect())); }
void damageWindow(const Wnd* wnd) { damageScreen(windowArea(wnd)); }

void markSurfaceChanged(Wnd* wnd, const Rect& onSurface) {
    if (!isVisible(wnd)) return;
    Point o = windowScreenOrigin(wnd);
    Rect r{o.x + onSurface.left, o.y + onSurface.top, o.x + onSurface.right, o.y + onSurface.bottom};
    damageScreen(intersect(r, windowArea(wnd)));
}

bool screenChangesPending() { return !toCompose.empty() || !toPresent.empty(); }

DamageList takeScreenChanges() {
    // Copied before the clear, so each change is handed out once.
    DamageList changed = toPresent;
    toPresent.clear();
    return changed;
}

const Surface& screen() { return screenSurface; }

void composeScreen() {
    if (toCompose.empty()) return;
    Wnd* order[MaxWindows];
    int modalStart = 0;
    int n = stackingOrder(order, MaxWindows, &modalStart);
    for (int i = 0; i < toCompose.count(); ++i) composeArea(order, n, modalStart, toCompose.rects()[i]);
    // Comes after all areas are composed, so that no later area paints over the caret, and before
    // toCompose is cleared, because drawCaret tests its pixels against that list.
    drawCaret(toCompose);
    toPresent.add(toCompose);
    toCompose.clear();
}

bool saveScreenshot(const char* pngPath) {
    // The changes composed here stay in toPresent, so the next present still shows them to the
    // host.
    composeScreen();
    return pngPath && savePng(screenSurface, pngPath);
}

// Only records the area, in client coordinates; a null r means the whole client. An erase once
// asked for stays pending even if later calls pass false.
void invalidate(Wnd* wnd, const Rect* r, bool erase) {
    if (!isWindow(wnd)) return;
    Rect client = clientRect(wnd);
    Rect area = r ? intersect(*r, client) : client;
    if (area.empty()) return;
    wnd->update = wnd->updatePending ? unite(wnd->update, area) : area;
    wnd->updatePending = true;
    wnd->erasePending = wnd->erasePending || erase;
}

void invalidateTree(Wnd* wnd) {
    invalidate(wnd, nullptr, true);
    for (Wnd* c = wnd->firstChild; c; c = c->below) invalidateTree(c);
}

// The update region is kept as its bounding box, so only a rectangle that
// covers all of it validates it.
void validate(Wnd* wnd, const Rect* r) {
    if (!isWindow(wnd) || !wnd->updatePending) return;
    // With an update of (10, 10)-(50, 50), validating (0, 0)-(50, 40) changes nothing; the whole
    // box stays pending.
    if (r) {
        Rect u = wnd->update;
        if (!(r->left <= u.left && r->top <= u.top && r->right >= u.right && r->bottom >= u.bottom)) return;
    }
    wnd->updatePending = false;
    wnd->erasePending = false;
}

// Calls the window procedure directly, ahead of anything queued, and returns when it has finished.
void updateWindow(Wnd* wnd) {
    if (isWindow(wnd) && wnd->updatePending && isVisible(wnd)) sendMessage(wnd, MsgPaint, 0, 0);
}

Dc* beginPaint(Wnd* wnd, PaintInfo* info) {
    if (!isWindow(wnd)) return nullptr;
    Rect area = wnd->updatePending ? intersect(wnd->update, clientRect(wnd)) : Rect{};
    bool erase = wnd->updatePending && wnd->erasePending;
    // Cleared before the erase message, so an invalidate made by its handler stays pending for
    // another paint. The message loop offers MsgPaint again for as long as updatePending is set.
    wnd->updatePending = false;
    wnd->erasePending = false;
    if (wnd->paintDc) freeDc(wnd->paintDc);
    // Must be set before the erase message: eraseWithClassBrush draws through paintDc and so stays
    // within the update area.
    wnd->paintDc = clientDc(wnd, area);
    if (erase) sendMessage(wnd, MsgEraseBackground, 0, 0);
    if (info) {
        info->area = area;
        info->erase = erase;
    }
    return wnd->paintDc;
}

void endPaint(Wnd* wnd, PaintInfo* info) {
    if (!isWindow(wnd) || !wnd->paintDc) return;
    freeDc(wnd->paintDc);
    wnd->paintDc = nullptr;
}

int32_t eraseWithClassBrush(Wnd* wnd) {
    const Brush* brush = classOf(wnd).background;
    if (!brush || brush->hollow) return 0;
    // Outside a paint there is no update area: the whole client is erased.
    Dc* dc = wnd->paintDc ? wnd->paintDc : clientDc(wnd, clientRect(wnd));
    Point o = dc->origin;
    Rect clip = dc->clip;
    // The clip is in surface coordinates while fillRect adds the origin, so the origin is taken
    // off first.
    fillRect(dc, Rect{clip.left - o.x, clip.top - o.y, clip.right - o.x, clip.bottom - o.y}, brush);
    // A paintDc belongs to beginPaint and endPaint; only the temporary one is freed here.
    if (dc != wnd->paintDc) freeDc(dc);
    return 1;
}

Dc* getDc(Wnd* wnd) {
    // A null window gives the screen itself; what is drawn there lasts until that part is composed
    // again.
    if (!wnd) return makeWindowDc(nullptr, &screenSurface, Point{0, 0}, screenRect());
    if (!isWindow(wnd)) return nullptr;
    return clientDc(wnd, clientRect(wnd));
}

void releaseDc(Wnd* wnd, Dc* dc) {
    if (dc) freeDc(dc);
}

// A bitmap sets the size and w and h are ignored; otherwise negative sizes become 0. The new caret
// stays hidden until showCaret.
bool createCaret(Wnd* wnd, const Bitmap* bm, int w, int h) {
    if (!isWindow(wnd)) return false;
    destroyCaret();
    caret.owner = wnd;
    caret.solid = bm == nullptr;
    caret.shape = bm ? bm->surface : Surface();
    caret.width = bm ? bm->surface.width : std::max(w, 0);
    caret.height = bm ? bm->surface.height : std::max(h, 0);
    caret.pos = Point{0, 0};
    caret.hideLevel = 1;
    return true;
}

void destroyCaret() {
    // Must precede the reset, which loses the rectangle.
    damageScreen(caretOnScreen());
    caret = Caret{};
}

// To be called while the window still counts as one: for a dead owner caretOnScreen is empty, and
// the inverted pixels would stay.
void forgetCaretOf(Wnd* wnd) {
    if (caret.owner == wnd) destroyCaret();
}

void setCaretPos(int x, int y) {
    // The old place is damaged to remove the caret, the new one to draw it.
    damageScreen(caretOnScreen());
    caret.pos = Point{x, y};
    damageScreen(caretOnScreen());
}

Point caretPos() { return caret.pos; }

void showCaret(Wnd* wnd) {
    // A null wnd means whichever window owns the caret. The level stops at 0, so extra shows are
    // not saved up against a later hide.
    if (!caret.owner || (wnd && wnd != caret.owner) || caret.hideLevel == 0) return;
    --caret.hideLevel;
    damageScreen(caretOnScreen());
}

void hideCaret(Wnd* wnd) {
    if (!caret.owner || (wnd && wnd != caret.owner)) return;
    // Hides add up: after two of them, two showCaret calls are needed.
    ++caret.hideLevel;
    damageScreen(caretOnScreen());
}

}  // namespace plat
