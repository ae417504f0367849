// Menu bars with popups, separators, nested popups and check marks.
//
// A menu bar belongs to a top-level window and is drawn in its non-client
// area, MenuBarHeight pixels high, above the client area. Item texts may
// carry a tab: what follows it is drawn right-aligned (the accelerator).
// A chosen item sends MsgCommand (wParam: its id, lParam 0) to the owner.
#pragma once
#include <cstdint>

namespace plat {

struct Wnd;
struct Menu;
struct Module;

constexpr int MenuBarHeight = 18;

// Resource form: a flat list. Popup opens a level, End closes one; the list
// ends with an End at level 0.
enum class MenuKind : uint8_t { Item, Separator, Popup, End };
struct MenuItemDef {
    MenuKind kind;
    uint16_t id;
    const char* text;
};

Menu* loadMenu(Module* instance, const char* name);
Menu* menuOf(const Wnd* wnd);
void destroyMenu(Menu* menu);
bool checkMenuItem(Menu* menu, uint16_t id, bool checked);
bool isMenuItemChecked(const Menu* menu, uint16_t id);
bool setMenuItemText(Menu* menu, uint16_t id, const char* text);
// Takes a popup off the bar by its title (drawMenuBar shows the change);
// false when the bar has none.
bool removeMenuPopup(Menu* menu, const char* title);
const char* menuItemText(const Menu* menu, uint16_t id);
void drawMenuBar(Wnd* wnd);
bool isMenuOpen();

}  // namespace plat
