// The menu bar "QuillbexMenu" and the accelerator table "QuillbexAccel".
#include "platform/resource.h"
#include "resources/resources.h"

using plat::MenuKind;

// The menu tree is written as a flat list: a Popup opens a level and an End closes the innermost
// open one. "Receive Messages" therefore has its own End inside "Special", whose items go on after
// it. The last End closes the bar itself. Popup, Separator and End rows carry id 0, and the latter
// two a null text, so the kind must be looked at before the text. What follows a tab is only the
// shortcut's label; the key itself comes from kQuillbexAccel, and a changed shortcut needs both
// tables edited.
static const plat::MenuItemDef kQuillbexMenu[] = {
    {MenuKind::Popup, 0, "File"},
    {MenuKind::Item, 101, "New"},
    {MenuKind::Item, 102, "Open ..."},
    {MenuKind::Item, 103, "Save"},
    {MenuKind::Item, 104, "Save As ..."},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 105, "Abort\tAlt+A"},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 199, "Exit\tAlt+E"},
    {MenuKind::End, 0, nullptr},

    {MenuKind::Popup, 0, "Preference"},
    {MenuKind::Item, 201, "General ..."},
    {MenuKind::Item, 202, "Color ..."},
    {MenuKind::Item, 203, "Communication ..."},
    {MenuKind::Item, 204, "Other ..."},
    {MenuKind::End, 0, nullptr},

    {MenuKind::Popup, 0, "Special"},
    {MenuKind::Item, 301, "Display Playerlist\tAlt+P"},
    {MenuKind::Item, 303, "Refresh Galaxy\tAlt+L"},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 304, "Receive Warning\tAlt+W"},
    {MenuKind::Item, 305, "Receive Playerlist\tAlt+S"},
    {MenuKind::Popup, 0, "Receive Messages"},
    {MenuKind::Item, 311, "Receive \"To All\"\tAlt+1"},
    {MenuKind::Item, 312, "Receive \"To Team\"\tAlt+2"},
    {MenuKind::Item, 313, "Receive \"To Self\"\tAlt+3"},
    {MenuKind::Item, 314, "Receive \"Kill\"\tAlt+4"},
    {MenuKind::End, 0, nullptr},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 306, "Send TCP Request\tAlt+T"},
    {MenuKind::Item, 307, "Send UDP Request\tAlt+U"},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 308, "Reset Stats"},
    {MenuKind::End, 0, nullptr},

    {MenuKind::Popup, 0, "Action"},
    {MenuKind::Item, 401, "Dial\tAlt+D"},
    {MenuKind::Item, 402, "Start ELX\tAlt+N"},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 403, "Hang Up"},
    {MenuKind::End, 0, nullptr},

    {MenuKind::Popup, 0, "Debug"},
    {MenuKind::Item, 501, "ST_COMM"},
    {MenuKind::Item, 502, "ST_ENTER"},
    {MenuKind::Item, 503, "ST_WAIT"},
    {MenuKind::Item, 504, "ST_PLAY"},
    {MenuKind::Item, 505, "ST_DEAD"},
    {MenuKind::End, 0, nullptr},

    {MenuKind::Popup, 0, "Help"},
    {MenuKind::Item, 901, "Contents"},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 999, "About Quillbex..."},
    {MenuKind::End, 0, nullptr},

    {MenuKind::End, 0, nullptr},
};

// Alt + character; 302 (Alt+;) and 1000 (Alt+M) exist only here.
static const plat::AccelDef kQuillbexAccel[] = {
    {'1', 311}, {'2', 312}, {'3', 313}, {'4', 314}, {'a', 105}, {'d', 401}, {'e', 199}, {'l', 303},
    {'m', 1000}, {'n', 402}, {'p', 301}, {';', 302}, {'s', 305}, {'t', 306}, {'u', 307}, {'w', 304},
};

void RegisterMenuResources() {
    // No length is passed, so the closing End row is the only thing in the table that tells where
    // it stops.
    plat::registerMenu("QuillbexMenu", kQuillbexMenu);
    // The accelerator table has no end row and needs its count, taken from the array size: 16
    // entries at present.
    plat::registerAccelerators("QuillbexAccel", kQuillbexAccel, int(sizeof kQuillbexAccel / sizeof kQuillbexAccel[0]));
}
