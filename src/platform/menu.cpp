// Menu bars and their popups: built from the registered item lists, drawn
// into the owner's non-client area (the bar) and above every window (the
// open popups), driven by mouse and keys while open.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dc_internal.h"
#include "platform/font.h"
#include "platform/resource.h"
#include "platform/window_internal.h"

namespace plat {

namespace {

// Turns flat item lists into trees of menus, keeps one shared record of which popups are open, and
// uses it for drawing, hit testing and input. Mouse and key events enter through menuMouseEvent
// and menuKeyEvent and change the open levels; picking an item closes the menu first and then
// posts its command to the owner. Changes to open popups drop their cached images and damage their
// screen area, and composeMenus paints them again from the record. Drawing the bar also records
// the title rectangles, so a bar must have been drawn before a press can find a title on it.
constexpr int MaxMenuItems = 32;
constexpr int MaxMenuText = 64;
constexpr int MaxLevels = 4;
constexpr int TitlePad = 8;
constexpr int CheckColumn = 18;
constexpr int ArrowColumn = 14;
constexpr int AccelGap = 16;
constexpr int RightPad = 10;
constexpr int SeparatorHeight = 8;
constexpr Color MenuBack = 0xFFFFFF;
constexpr Color MenuText = 0x000000;
constexpr Color HighlightBack = 0x000080;
constexpr Color HighlightText = 0xFFFFFF;

}  // namespace

struct MenuItem {
    MenuKind kind = MenuKind::Item;
    uint16_t id = 0;
    char text[MaxMenuText] = {};
    bool checked = false;
    // Owned through the tree: destroyMenu on the parent frees it too. Null for separators and
    // plain items.
    Menu* sub = nullptr;
    Rect rect;  // bar titles: on the owner's surface; popup items: in the popup
};

struct Menu {
    MenuItem items[MaxMenuItems];
    int count = 0;
};

namespace {

struct Level {
    // Borrowed from the owner's menu tree; closing a level does not free it.
    Menu* menu = nullptr;
    Rect rect;  // on the screen
    // Index into menu->items, or -1 while nothing in this popup is highlighted.
    int hover = -1;
    // The popup as drawn, kept while nothing on it changes: the screen is
    // composed one damaged rectangle at a time, and several may cross it.
    Surface image{};
};

struct Tracking {
    Wnd* owner = nullptr;
    int title = -1;
    // Level 0 hangs from the bar, each further open level from the hovered item of the one before.
    // Entries at depth and beyond are not open, whatever they still hold.
    Level levels[MaxLevels];
    int depth = 0;
    // The pointer opened this title on its way over the bar: the press that
    // follows there is the one meant to open it, and keeps it open.
    bool openedInPassing = false;
};
// The one record for the whole program, so at most one menu is open at a time. Assigning a fresh
// Tracking closes it, but repaints nothing by itself.
Tracking track;

// Reads one level of the list and leaves def just past its End, which is how a nested call hands
// the position back. For Popup, Item, End, End the inner call takes the Item and the first End,
// and the outer loop then stops at the second.
Menu* build(const MenuItemDef*& def) {
    Menu* menu = new Menu;
    while (def->kind != MenuKind::End) {
        MenuItemDef d = *def++;
        // Built before the capacity check on purpose: even a popup that is then dropped must have
        // its items consumed, or they would be read as items of this level.
        Menu* sub = d.kind == MenuKind::Popup ? build(def) : nullptr;
        if (menu->count == MaxMenuItems) {
            destroyMenu(sub);
            continue;
        }
        MenuItem& item = menu->items[menu->count++];
        item.kind = d.kind;
        item.id = d.id;
        // Texts longer than 63 characters are cut, and a null text becomes an empty one.
        std::snprintf(item.text, sizeof item.text, "%s", d.text ? d.text : "");
        item.sub = sub;
    }
    ++def;
    return menu;
}

// Searches depth first and returns the first match, so with duplicate ids the earlier item wins.
// Popups and separators are not matched by id, but popups are searched inside.
MenuItem* findItem(Menu* menu, uint16_t id) {
    if (!menu) return nullptr;
    for (int i = 0; i < menu->count; ++i) {
        MenuItem& item = menu->items[i];
        if (item.kind == MenuKind::Item && item.id == id) return &item;
        if (MenuItem* inner = findItem(item.sub, id)) return inner;
    }
    return nullptr;
}

// The label before a tab, the accelerator text after it.
int labelLength(const char* text) { return int(std::strcspn(text, "\t")); }
const char* accelText(const char* text) {
    const char* tab = std::strchr(text, '\t');
    return tab ? tab + 1 : "";
}

Surface measureSurface(1, 1);

// Text can be measured only through a Dc, and layout happens before the popup has a surface. This
// borrows the one-pixel surface for that and frees the Dc when it goes out of scope.
struct Measure {
    Dc* dc;
    Measure() : dc(makeWindowDc(nullptr, &measureSurface, Point{0, 0}, Rect{0, 0, 1, 1})) { selectFont(dc, systemFont()); }
    ~Measure() { freeDc(dc); }
    int width(const char* s, int n) { return n > 0 ? textExtent(dc, s, n).cx : 0; }
    int height() { return textMetrics(dc).height; }
};

int itemHeight(const MenuItem& item, int fontHeight) {
    return item.kind == MenuKind::Separator ? SeparatorHeight : fontHeight + 4;
}

bool hasSubmenus(const Menu* m) {
    for (int i = 0; i < m->count; ++i)
        if (m->items[i].kind == MenuKind::Popup) return true;
    return false;
}

// Places the popup with its top left corner at (x, y) where it fits the
// screen, else moved back onto it; lays out its items.
Rect layoutPopup(Menu* m, int x, int y, int leftAlternative) {
    Measure ms;
    int fh = ms.height();
    int labelW = 0, accelW = 0, h = 2;
    for (int i = 0; i < m->count; ++i) {
        MenuItem& item = m->items[i];
        labelW = std::max(labelW, ms.width(item.text, labelLength(item.text)));
        const char* acc = accelText(item.text);
        accelW = std::max(accelW, ms.width(acc, int(std::strlen(acc))));
        // The right edge stays 0 until the widest label and accelerator are known. The offset of 2
        // leaves room for the frame that renderPopup draws.
        item.rect = Rect{2, h, 0, h + itemHeight(item, fh)};
        h = item.rect.bottom;
    }
    // With a label of 50, an accelerator of 30 and no submenus this gives 2 + 18 + 50 + 16 + 30 +
    // 10 = 126. The label then covers 20 to 70 and the accelerator 86 to 116, which is the gap of
    // 16. drawItem relies on the same constants.
    int w = 2 + CheckColumn + labelW + (accelW ? AccelGap + accelW : 0) + (hasSubmenus(m) ? ArrowColumn : 0) + RightPad;
    h += 2;
    for (int i = 0; i < m->count; ++i) m->items[i].rect.right = w - 2;
    // A popup too wide for its place ends at leftAlternative instead. A submenu of width 120
    // beside a parent at 500 to 600 would start at 597; if that does not fit, it covers 383 to
    // 503, overlapping the parent by 3 on the other side. The left edge is kept at 0 or more.
    if (x + w > ScreenWidth) x = std::max(leftAlternative - w, 0);
    if (y + h > ScreenHeight) y = std::max(ScreenHeight - h, 0);
    return Rect{x, y, x + w, y + h};
}

// Relative to the window's top left corner: inside the frame and below the caption, if the window
// has one.
Point barOrigin(const Wnd* w) {
    int inset = frameInset(w);
    return Point{inset, inset + ((w->style & StyleCaption) ? CaptionHeight : 0)};
}

Rect barOnScreen(const Wnd* w) {
    Point o = windowScreenOrigin(w);
    Point b = barOrigin(w);
    return Rect{o.x + b.x, o.y + b.y, o.x + w->rect.width() - b.x, o.y + b.y + MenuBarHeight};
}

// Item rectangles are relative to the window's surface, so the point is shifted by the window's
// origin first. They come from the last drawMenuBarInto.
int titleAt(const Wnd* w, int x, int y) {
    Point o = windowScreenOrigin(w);
    for (int i = 0; i < w->menu->count; ++i)
        if (w->menu->items[i].rect.contains(x - o.x, y - o.y)) return i;
    return -1;
}

void drawCheck(Dc* dc, int x, int y, Color c) {
    static const char* const rows[] = {"......X", ".....XX", "X...XX.", "XX.XX..", ".XXX...", "..X...."};
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 7; ++col)
            if (rows[r][col] == 'X') setPixel(dc, x + col, y + r, c);
}

// Four columns of height 7, 5, 3 and 1, each a pixel further right: a triangle pointing right.
void drawArrow(Dc* dc, int x, int y, const Brush* b) {
    for (int i = 0; i < 4; ++i) fillRect(dc, Rect{x + i, y + i, x + i + 1, y + 7 - i}, b);
}

void drawItem(Dc* dc, const MenuItem& item, bool hover, bool arrows, int fontHeight) {
    const Rect& r = item.rect;
    Brush line{false, MenuText};
    // Separators ignore hover, so one under the pointer shows no highlight.
    if (item.kind == MenuKind::Separator) {
        int mid = r.top + r.height() / 2;
        fillRect(dc, Rect{r.left + 1, mid, r.right - 1, mid + 1}, &line);
        return;
    }
    Color fg = hover ? HighlightText : MenuText;
    Brush back{false, hover ? HighlightBack : MenuBack}, front{false, fg};
    fillRect(dc, r, &back);
    setTextColor(dc, fg);
    int ty = r.top + (r.height() - fontHeight) / 2;
    if (item.checked) drawCheck(dc, r.left + 5, r.top + (r.height() - 6) / 2, fg);
    textOut(dc, r.left + CheckColumn, ty, item.text, labelLength(item.text));
    const char* acc = accelText(item.text);
    int accLen = int(std::strlen(acc));
    // The arrow column is reserved for every item of a popup that has any submenu, which keeps the
    // accelerators aligned in one column.
    int right = r.right - RightPad + 2 - (arrows ? ArrowColumn : 0);
    if (accLen) textOut(dc, right - textExtent(dc, acc, accLen).cx, ty, acc, accLen);
    if (item.kind == MenuKind::Popup) drawArrow(dc, r.right - ArrowColumn + 2, r.top + (r.height() - 7) / 2, &front);
}

// Before and after each change to the open popups: their area is to be
// composed again, and they are to be drawn again.
void damageOpenMenus() {
    for (int l = 0; l < track.depth; ++l) {
        damageScreen(track.levels[l].rect);
        // An empty image marks the popup as stale; drawPopup renders it again when it is next
        // needed.
        track.levels[l].image = Surface();
    }
}

void renderPopup(Level& level) {
    Surface& s = level.image;
    // The image has the popup's own size and coordinates, the same ones layoutPopup used for the
    // item rectangles.
    s = Surface(level.rect.width(), level.rect.height(), MenuBack);
    Rect all{0, 0, s.width, s.height};
    Dc* dc = makeWindowDc(nullptr, &s, Point{0, 0}, all);
    selectFont(dc, systemFont());
    setBkMode(dc, BkMode::Transparent);
    Brush frame{false, MenuText};
    frameRect(dc, all, &frame);
    int fh = textMetrics(dc).height;
    bool arrows = hasSubmenus(level.menu);
    for (int i = 0; i < level.menu->count; ++i)
        drawItem(dc, level.menu->items[i], i == level.hover, arrows, fh);
    freeDc(dc);
}

void drawPopup(Surface& screen, Level& level, const Rect& clip) {
    if (level.image.width == 0) renderPopup(level);
    const Surface& s = level.image;
    // The screen bounds matter because a popup larger than the screen still hangs over its right
    // or bottom edge after layoutPopup has moved it.
    Rect r = intersect(intersect(level.rect, clip), Rect{0, 0, ScreenWidth, ScreenHeight});
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) screen.at(x, y) = s.at(x - level.rect.left, y - level.rect.top);
}

void closeMenu() {
    // Kept aside because the reset below clears it. The bar is drawn after the reset, as it
    // highlights a title for as long as the menu counts as open.
    Wnd* owner = track.owner;
    damageOpenMenus();
    track = Tracking{};
    if (isWindow(owner)) drawMenuBarInto(owner);
}

void choose(const MenuItem& item) {
    // closeMenu clears track.owner, so it is read first. The item itself lives in the menu tree,
    // not in the tracking record, and stays valid.
    Wnd* owner = track.owner;
    closeMenu();
    postMessage(owner, MsgCommand, item.id, 0);
}

void openTitle(Wnd* owner, int title) {
    MenuItem& item = owner->menu->items[title];
    if (item.kind == MenuKind::Item) {
        // A plain item on the bar has no popup to open and acts at once. choose takes the owner
        // from the record, which may be empty here.
        track.owner = owner;
        return choose(item);
    }
    if (item.kind != MenuKind::Popup || !item.sub) return;
    // The popups of the previous title must be damaged while the record still knows their
    // rectangles.
    damageOpenMenus();
    track = Tracking{};
    track.owner = owner;
    track.title = title;
    Point o = windowScreenOrigin(owner);
    Rect bar = barOnScreen(owner);
    int x = o.x + item.rect.left;
    track.levels[0] = Level{item.sub, layoutPopup(item.sub, x, bar.bottom, o.x + item.rect.right), -1};
    track.depth = 1;
    // Comes after the record is filled in, so the new title is drawn highlighted and the previous
    // one is not.
    drawMenuBarInto(owner);
    damageOpenMenus();
}

// Hovering an item closes the levels below it and opens its own popup.
void setHover(int level, int index) {
    // Called at both ends: here for the levels about to close, below for the one that may have
    // opened. Depth decides which levels are covered.
    damageOpenMenus();
    Level& lv = track.levels[level];
    lv.hover = index;
    track.depth = level + 1;
    MenuItem& item = lv.menu->items[index];
    // Popups nested deeper than MaxLevels are not opened, which keeps the index below within the
    // array.
    if (item.kind == MenuKind::Popup && item.sub && level + 1 < MaxLevels) {
        // The submenu overlaps its parent by 3 pixels. Its first item starts 2 below its top edge,
        // so subtracting 2 puts that item level with the one that opened it.
        Rect sub = layoutPopup(item.sub, lv.rect.right - 3, lv.rect.top + item.rect.top - 2, lv.rect.left + 3);
        track.levels[level + 1] = Level{item.sub, sub, -1};
        track.depth = level + 2;
    }
    damageOpenMenus();
}

// Returns true for any point inside an open popup, with index -1 where no item lies, such as on
// the frame. Callers must test index before using it.
bool itemAt(int x, int y, int* level, int* index) {
    // The innermost level goes first because it is drawn on top where popups overlap.
    for (int l = track.depth - 1; l >= 0; --l) {
        const Level& lv = track.levels[l];
        if (!lv.rect.contains(x, y)) continue;
        for (int i = 0; i < lv.menu->count; ++i)
            if (lv.menu->items[i].rect.contains(x - lv.rect.left, y - lv.rect.top)) {
                *level = l;
                *index = i;
                return true;
            }
        *level = l;
        *index = -1;
        return true;
    }
    return false;
}

// Handles the left press that starts a menu. A press on an empty stretch of the bar is consumed as
// well, without opening anything.
bool barMouse(const HostEvent& ev) {
    if (ev.type != HostEvent::MouseDown || ev.button != 0) return false;
    Wnd* w = windowAt(ev.x, ev.y);
    if (!w || !w->menu || isChild(w) || !barOnScreen(w).contains(ev.x, ev.y)) return false;
    int title = titleAt(w, ev.x, ev.y);
    if (title >= 0) openTitle(w, title);
    return true;
}

void trackingMouse(const HostEvent& ev) {
    int level = -1, index = -1;
    bool onItem = itemAt(ev.x, ev.y, &level, &index);
    Wnd* owner = track.owner;
    bool onBar = !onItem && barOnScreen(owner).contains(ev.x, ev.y);
    int title = onBar ? titleAt(owner, ev.x, ev.y) : -1;
    switch (ev.type) {
    case HostEvent::MouseMove:
        // The item already hovered is skipped, so moving within it neither repaints nor closes the
        // submenu it opened.
        if (onItem && index >= 0 && track.levels[level].hover != index) setHover(level, index);
        else if (title >= 0 && title != track.title) {
            openTitle(owner, title);
            track.openedInPassing = true;
        }
        return;
    case HostEvent::MouseDown:
        if (onItem) {
            if (index >= 0) setHover(level, index);
        } else if (title >= 0 && title != track.title) {
            openTitle(owner, title);
        } else if (title >= 0 && track.openedInPassing) {
            // Clears the mark, so that a second press on the same title closes the menu.
            track.openedInPassing = false;
        } else {
            closeMenu();
        }
        return;
    case HostEvent::MouseUp:
        // Choosing on release lets one drag from the title to an item work as well as separate
        // clicks. Releases over popups, separators or the bar leave the menu open.
        if (onItem && index >= 0 && track.levels[level].menu->items[index].kind == MenuKind::Item)
            choose(track.levels[level].menu->items[index]);
        return;
    default: return;
    }
}

// Steps through the innermost popup, wrapping round and passing over separators. The count of
// tries ends the loop when there is nothing else to land on.
void moveHover(int step) {
    Level& lv = track.levels[track.depth - 1];
    int n = lv.menu->count;
    int i = lv.hover;
    for (int tries = 0; tries < n; ++tries) {
        // With no hover, Down starts at the first item and Up at the last. Adding n keeps the sum
        // from going negative: from 0 up in a menu of 5, (0 - 1 + 5) % 5 is 4.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (lv.menu->items[i].kind != MenuKind::Separator) return setHover(track.depth - 1, i);
    }
}

void switchTitle(int step) {
    int n = track.owner->menu->count;
    openTitle(track.owner, (track.title + step + n) % n);
}

void trackingKey(uint16_t key) {
    Level& lv = track.levels[track.depth - 1];
    MenuItem* hovered = lv.hover >= 0 ? &lv.menu->items[lv.hover] : nullptr;
    switch (key) {
    case KeyEscape: closeMenu(); return;
    case KeyUp: moveHover(-1); return;
    case KeyDown: moveHover(1); return;
    case KeyReturn:
        if (hovered && hovered->kind == MenuKind::Item) choose(*hovered);
        return;
    case KeyRight:
        // Hovering an item with a popup has opened it: Right goes into it.
        if (track.depth > 1 && lv.hover < 0) moveHover(1);
        else switchTitle(1);
        return;
    case KeyLeft:
        // The area is damaged before depth drops, while the closing level still counts. The parent
        // keeps its hover, so the item that led into the submenu stays highlighted.
        if (track.depth > 1) {
            damageOpenMenus();
            --track.depth;
        } else {
            switchTitle(-1);
        }
        return;
    default: return;
    }
}

}  // namespace

bool isMenuOpen() { return track.owner && track.depth > 0; }

bool menuMouseEvent(const HostEvent& ev) {
    // The owner may have been destroyed while its menu was open. The record is dropped without
    // touching the bar, and the event is then treated as if no menu had been open.
    if (isMenuOpen() && !isWindow(track.owner)) {
        damageOpenMenus();
        track = Tracking{};
    }
    if (!isMenuOpen()) return barMouse(ev);
    trackingMouse(ev);
    return true;
}

// While a menu is open, all key events are consumed, releases and text included, so none reach the
// windows behind it.
bool menuKeyEvent(const HostEvent& ev) {
    if (!isMenuOpen()) return false;
    if (ev.type == HostEvent::KeyDown) trackingKey(ev.key);
    return true;
}

void composeMenus(Surface& screen, const Rect& clip) {
    if (!isMenuOpen()) return;
    // Outer levels first, so that a submenu covers the parent it overlaps.
    for (int l = 0; l < track.depth; ++l)
        if (!intersect(track.levels[l].rect, clip).empty()) drawPopup(screen, track.levels[l], clip);
}

bool menuCovers(int x, int y) {
    for (int l = 0; isMenuOpen() && l < track.depth; ++l)
        if (track.levels[l].rect.contains(x, y)) return true;
    return false;
}

// Drops the popups without redrawing the owner's bar, unlike closeMenu.
void closeMenusOf(Wnd* owner) {
    if (track.owner != owner) return;
    damageOpenMenus();
    track = Tracking{};
}

void drawMenuBarInto(Wnd* w) {
    if (!w->menu) return;
    // The Dc's origin is the bar's corner, so drawing below counts from 0, while the stored item
    // rectangles add b to get back to surface coordinates.
    Point b = barOrigin(w);
    int width = w->surface.width - 2 * b.x;
    Rect bar{b.x, b.y, b.x + width, b.y + MenuBarHeight};
    Dc* dc = makeWindowDc(w, &w->surface, b, bar);
    selectFont(dc, systemFont());
    setBkMode(dc, BkMode::Transparent);
    Brush back{false, MenuBack}, line{false, MenuText}, high{false, HighlightBack};
    fillRect(dc, Rect{0, 0, width, MenuBarHeight - 1}, &back);
    fillRect(dc, Rect{0, MenuBarHeight - 1, width, MenuBarHeight}, &line);
    int fh = textMetrics(dc).height;
    int x = 0;
    for (int i = 0; i < w->menu->count; ++i) {
        MenuItem& item = w->menu->items[i];
        int len = labelLength(item.text);
        int tw = len ? textExtent(dc, item.text, len).cx : 0;
        // Titles stand side by side without gaps: a label 30 wide takes 8 + 30 + 8 = 46. The
        // bottom row is left to the dividing line.
        Rect r{x, 0, x + tw + 2 * TitlePad, MenuBarHeight - 1};
        bool open = isMenuOpen() && track.owner == w && track.title == i;
        if (open) fillRect(dc, r, &high);
        setTextColor(dc, open ? HighlightText : MenuText);
        textOut(dc, r.left + TitlePad, (MenuBarHeight - 1 - fh) / 2, item.text, len);
        item.rect = Rect{b.x + r.left, b.y, b.x + r.right, b.y + MenuBarHeight - 1};
        x = r.right;
    }
    freeDc(dc);
}

// Each call builds a separate tree, so check marks and texts changed in one do not show in
// another. destroyMenu frees it.
Menu* loadMenu(Module* instance, const char* name) {
    const MenuItemDef* defs = name ? findMenu(name) : nullptr;
    return defs ? build(defs) : nullptr;
}

Menu* menuOf(const Wnd* wnd) { return isWindow(wnd) ? wnd->menu : nullptr; }

void destroyMenu(Menu* menu) {
    if (!menu) return;
    for (int i = 0; i < menu->count; ++i) destroyMenu(menu->items[i].sub);
    delete menu;
}

// Compares the whole text, any tab part included, and looks at the top level only. The first match
// is removed.
bool removeMenuPopup(Menu* menu, const char* title) {
    if (!menu || !title) return false;
    for (int i = 0; i < menu->count; ++i) {
        MenuItem& item = menu->items[i];
        if (item.kind != MenuKind::Popup || std::strcmp(item.text, title) != 0) continue;
        destroyMenu(item.sub);
        std::move(menu->items + i + 1, menu->items + menu->count, menu->items + i);
        // The shift leaves a second copy of the last item, submenu pointer included, in the
        // vacated slot; clearing it keeps each submenu under one owner.
        menu->items[--menu->count] = MenuItem{};
        damageOpenMenus();
        return true;
    }
    return false;
}

// Returns false when no plain item has the id. Redrawing the open popups makes the new mark show
// at once.
bool checkMenuItem(Menu* menu, uint16_t id, bool checked) {
    MenuItem* item = findItem(menu, id);
    if (!item) return false;
    item->checked = checked;
    damageOpenMenus();
    return true;
}

bool isMenuItemChecked(const Menu* menu, uint16_t id) {
    const MenuItem* item = findItem(const_cast<Menu*>(menu), id);
    return item && item->checked;
}

bool setMenuItemText(Menu* menu, uint16_t id, const char* text) {
    MenuItem* item = findItem(menu, id);
    if (!item) return false;
    std::snprintf(item->text, sizeof item->text, "%s", text ? text : "");
    damageOpenMenus();
    return true;
}

// Points into the item itself, so the text changes with setMenuItemText and is gone once the menu
// is destroyed.
const char* menuItemText(const Menu* menu, uint16_t id) {
    const MenuItem* item = findItem(const_cast<Menu*>(menu), id);
    return item ? item->text : nullptr;
}

void drawMenuBar(Wnd* wnd) {
    if (isWindow(wnd) && !isChild(wnd)) drawMenuBarInto(wnd);
}

}  // namespace plat
