// The four option dialog templates, in dialog units.
#include <cstddef>

#include "platform/dialog.h"
#include "platform/resource.h"
#include "resources/resources.h"

using plat::Ctl;
using plat::NoId;
// Marks the first radio button of each set in these tables. The buttons after it, up to the next
// marked one, belong to the same set, so a set moved or inserted without its mark would merge with
// the one before it.
constexpr uint16_t G = plat::CtlGroup;
// Greyed choices keep their row, id and place in the table: 57600 baud (2013) still follows 19200
// (2012), so the ids of a set stay consecutive.
constexpr uint16_t D = plat::CtlDisabled;
// Given to edits whose text may outgrow the box: name, password and key remap.
constexpr uint16_t H = plat::CtlHScroll;
// Combined by OR with the scroll flag on edit 3002, the one password field in these tables.
constexpr uint16_t P = plat::CtlPassword;

// Two independent radio sets work together here: 1010 to 1018 pick whose color changes, 1020 to
// 1027 pick the new color. The mark on 1020 is what separates them; without it, choosing "Red"
// would clear the choice on the left. Ids rise by one down each column, so keep that order when
// adding a row. Labels nobody addresses carry NoId.
static const plat::ControlDef kColorControls[] = {
    {Ctl::Static, NoId, "Change the Color of:", 10, 5, 70, 8, 0},
    {Ctl::AutoRadio, 1010, "Enemy Torpedo", 20, 20, 65, 10, G},
    {Ctl::AutoRadio, 1011, "Friendly Torpedo", 20, 30, 68, 10, 0},
    {Ctl::AutoRadio, 1012, "Explosion", 20, 40, 45, 10, 0},
    {Ctl::AutoRadio, 1013, "Federation", 20, 50, 50, 10, 0},
    {Ctl::AutoRadio, 1014, "Romulan", 20, 60, 40, 10, 0},
    {Ctl::AutoRadio, 1015, "Klingon", 20, 70, 40, 10, 0},
    {Ctl::AutoRadio, 1016, "Orion", 20, 80, 30, 10, 0},
    {Ctl::AutoRadio, 1017, "Independent", 20, 90, 54, 10, 0},
    {Ctl::AutoRadio, 1018, "Unknown", 20, 100, 45, 12, 0},
    {Ctl::AutoRadio, 1020, "Red", 105, 30, 28, 10, G},
    {Ctl::AutoRadio, 1021, "Green", 105, 40, 30, 10, 0},
    {Ctl::AutoRadio, 1022, "Blue", 105, 50, 28, 10, 0},
    {Ctl::AutoRadio, 1023, "Magenta", 105, 60, 44, 10, 0},
    {Ctl::AutoRadio, 1024, "Cyan", 105, 70, 28, 10, 0},
    {Ctl::AutoRadio, 1025, "Yellow", 105, 80, 35, 10, 0},
    {Ctl::AutoRadio, 1026, "White", 105, 90, 30, 10, 0},
    {Ctl::AutoRadio, 1027, "Black", 105, 100, 30, 10, 0},
    {Ctl::Static, NoId, "To:", 85, 65, 16, 8, 0},
    {Ctl::DefPushButton, plat::IdOk, "OK", 15, 120, 30, 15, 0},
    {Ctl::PushButton, plat::IdCancel, "Cancel", 55, 120, 30, 14, 0},
    {Ctl::PushButton, 1099, "Revert", 120, 120, 30, 14, 0},
};

// Five radio sets share this dialog, each opened by a marked button. The table follows the layout
// rather than the ids: the port buttons 2050 to 2053 stand before the stop bits 2020 to 2022. The
// baud rate frame only draws a border; it spans y 55 to 110, which encloses its buttons at 65 to
// 105. Both edits start empty, as their contents are not part of the template.
static const plat::ControlDef kCommControls[] = {
    {Ctl::Static, NoId, "Communication Settings", 15, 10, 90, 8, 0},
    {Ctl::StaticRight, NoId, "Modem Init String:", 20, 26, 65, 10, 0},
    {Ctl::Edit, 2001, "", 90, 25, 75, 12, 0},
    {Ctl::StaticRight, NoId, "Phone Number:", 35, 41, 50, 10, 0},
    {Ctl::Edit, 2002, "", 90, 40, 75, 12, 0},
    {Ctl::GroupBox, NoId, "Baud Rate:", 15, 55, 50, 55, 0},
    {Ctl::AutoRadio, 2010, "2400", 25, 65, 28, 10, G},
    {Ctl::AutoRadio, 2011, "9600", 25, 75, 28, 10, 0},
    {Ctl::AutoRadio, 2012, "19200", 25, 85, 35, 10, 0},
    {Ctl::AutoRadio, 2013, "57600", 25, 95, 35, 10, D},
    {Ctl::StaticRight, NoId, "COM Port:", 70, 61, 37, 10, 0},
    {Ctl::AutoRadio, 2050, "1", 115, 60, 15, 12, G},
    {Ctl::AutoRadio, 2051, "2", 135, 60, 15, 12, 0},
    {Ctl::AutoRadio, 2052, "3", 155, 60, 15, 12, 0},
    {Ctl::AutoRadio, 2053, "4", 175, 60, 15, 12, 0},
    {Ctl::StaticRight, NoId, "Stop Bits:", 75, 75, 32, 10, 0},
    {Ctl::AutoRadio, 2020, "1", 115, 75, 20, 10, G},
    {Ctl::AutoRadio, 2021, "1.5", 145, 75, 20, 10, 0},
    {Ctl::AutoRadio, 2022, "2", 175, 75, 20, 10, 0},
    {Ctl::StaticRight, NoId, "Parity:", 80, 86, 27, 10, 0},
    {Ctl::AutoRadio, 2030, "None", 115, 85, 30, 10, G},
    {Ctl::AutoRadio, 2031, "Even", 145, 85, 28, 10, 0},
    {Ctl::AutoRadio, 2032, "Odd", 175, 85, 25, 10, 0},
    {Ctl::StaticRight, NoId, "Data Bits:", 70, 97, 37, 10, 0},
    {Ctl::AutoRadio, 2040, "8", 115, 95, 15, 12, G},
    {Ctl::AutoRadio, 2041, "7", 145, 95, 15, 12, D},
    {Ctl::DefPushButton, plat::IdOk, "OK", 20, 115, 30, 14, 0},
    {Ctl::PushButton, plat::IdCancel, "Cancel", 70, 115, 30, 14, 0},
    {Ctl::PushButton, 2099, "Revert", 140, 115, 30, 14, 0},
};

// The mouse button table in the lower left is built from two vertical radio sets with empty
// captions: 3051 to 3053 under "Torp" at x 60, 3061 to 3063 under "Phaser" at x 85. Each column
// holds one choice, and the row gives the modifier key. For example, 3062 at y 140 lies beside
// "Ctrl-Click" at y 141, so it means phaser with Ctrl. Moving a row means moving its label and
// both buttons. Static 3003 has an id and no text, unlike the fixed labels, so that the keymap
// line can be addressed.
static const plat::ControlDef kGeneralControls[] = {
    {Ctl::StaticRight, NoId, "Name:", 15, 11, 25, 10, 0},
    {Ctl::Edit, 3001, "", 45, 10, 80, 12, H},
    {Ctl::StaticRight, NoId, "Password:", 140, 11, 35, 10, 0},
    {Ctl::Edit, 3002, "", 180, 10, 80, 12, H | P},
    {Ctl::StaticRight, NoId, "Keymap:", 10, 31, 30, 10, 0},
    {Ctl::StaticNoWrap, 3003, "", 45, 30, 215, 12, 0},
    {Ctl::GroupBox, NoId, "General", 10, 45, 95, 35, 0},
    {Ctl::AutoCheck, 3011, "Use Color", 20, 55, 45, 10, D},
    {Ctl::AutoCheck, 3012, "Sound", 20, 65, 45, 10, D},
    {Ctl::StaticRight, NoId, "Screen Update Per Second:", 10, 87, 95, 8, 0},
    {Ctl::StaticRight, NoId, "Server Update Per Second:", 10, 99, 95, 8, 0},
    {Ctl::Edit, 3021, "", 110, 85, 20, 12, 0},
    {Ctl::Edit, 3022, "", 110, 97, 20, 12, 0},
    {Ctl::BlackFrame, NoId, "", 10, 115, 95, 50, 0},
    {Ctl::Static, NoId, "Torp", 55, 120, 16, 8, 0},
    {Ctl::Static, NoId, "Phaser", 75, 120, 25, 8, 0},
    {Ctl::Static, NoId, "Shift-Click", 15, 131, 35, 8, 0},
    {Ctl::Static, NoId, "Ctrl-Click", 15, 141, 30, 8, 0},
    {Ctl::Static, NoId, "Alt-Click", 15, 151, 30, 8, D},
    {Ctl::AutoRadio, 3051, "", 60, 130, 10, 10, G},
    {Ctl::AutoRadio, 3052, "", 60, 140, 10, 10, 0},
    {Ctl::AutoRadio, 3053, "", 60, 150, 10, 10, D},
    {Ctl::AutoRadio, 3061, "", 85, 130, 10, 10, G},
    {Ctl::AutoRadio, 3062, "", 85, 140, 10, 10, 0},
    {Ctl::AutoRadio, 3063, "", 85, 150, 10, 10, D},
    {Ctl::GroupBox, NoId, "Tactical Window", 145, 45, 110, 55, 0},
    {Ctl::AutoCheck, 3031, "Show Ship Shield", 155, 55, 70, 10, 0},
    {Ctl::AutoCheck, 3032, "Show Planet Resources", 155, 65, 90, 10, 0},
    {Ctl::AutoCheck, 3033, "Show Planet Names", 155, 75, 80, 10, 0},
    {Ctl::AutoCheck, 3034, "Use Single Point Torp", 155, 85, 85, 10, 0},
    {Ctl::GroupBox, NoId, "Galaxy Window", 145, 105, 110, 35, 0},
    {Ctl::AutoCheck, 3041, "Show Planet Race", 155, 115, 70, 10, 0},
    {Ctl::AutoCheck, 3042, "Show Planet Resource", 155, 125, 85, 10, 0},
    {Ctl::Static, NoId, "Key Remap:", 125, 147, 45, 8, 0},
    {Ctl::Edit, 3071, "", 170, 145, 85, 12, H},
    {Ctl::DefPushButton, plat::IdOk, "OK", 125, 165, 30, 14, 0},
    {Ctl::PushButton, plat::IdCancel, "Cancel", 165, 165, 30, 14, 0},
    {Ctl::PushButton, 3099, "Save", 220, 165, 30, 14, 0},
};

// OK is a plain push button here, where the other three tables use the default kind. The command
// label is split over two statics, at y 25 and 35, above the edit 4001 that both describe.
static const plat::ControlDef kOtherControls[] = {
    {Ctl::Static, NoId, "Other Settings", 9, 10, 50, 8, 0},
    {Ctl::Static, NoId, "Command to start 'elx'", 10, 25, 85, 8, 0},
    {Ctl::Static, NoId, "on remote machine:", 10, 35, 70, 8, 0},
    {Ctl::Edit, 4001, "", 10, 45, 115, 12, 0},
    {Ctl::AutoCheck, 4002, "Delete sends backspace", 10, 60, 90, 10, 0},
    {Ctl::AutoCheck, 4003, "Use Printer Port", 10, 70, 65, 10, D},
    {Ctl::PushButton, plat::IdOk, "OK", 25, 90, 30, 14, 0},
    {Ctl::PushButton, plat::IdCancel, "Cancel", 80, 90, 30, 14, 0},
};

// Takes the array by reference so that N is deduced from its type. A pointer would not compile,
// which keeps a wrong length from slipping in.
template <size_t N>
static constexpr int Count(const plat::ControlDef (&)[N]) {
    // The kOtherControls table, for instance, gives 8. Rows added to a table are counted without
    // touching its template.
    return int(N);
}

// After the title come position, then width and height, then the controls. The size must enclose
// every row: "Revert" ends at x 120 + 30 = 150 and y 120 + 14 = 134, inside 180 by 144.
static const plat::DialogTemplate kColorOption = {"Color Options", 23, 26, 180, 144, kColorControls, Count(kColorControls)};
// The lowest buttons end at y 115 + 14 = 129, which leaves 5 units below them in a height of 134.
static const plat::DialogTemplate kCommOption = {"Communication Options", 6, 58, 206, 134, kCommControls, Count(kCommControls)};
// The widest row is the keymap line, ending at x 45 + 215 = 260 of 272.
static const plat::DialogTemplate kGeneralOption = {"General Options", 9, 21, 272, 186, kGeneralControls,
                                                    Count(kGeneralControls)};
// The table is held by pointer, as in the other templates, so it needs static storage.
static const plat::DialogTemplate kOtherOption = {"Other Options", 18, 18, 142, 111, kOtherControls, Count(kOtherControls)};

// Hands over addresses of file-level templates, which stay valid for the whole run.
void RegisterDialogTemplates() {
    // The first argument is the lookup name, distinct from the title the user sees: "ColorOption"
    // here, "Color Options" in the caption.
    plat::registerDialog("ColorOption", &kColorOption);
    plat::registerDialog("CommOption", &kCommOption);
    plat::registerDialog("GeneralOption", &kGeneralOption);
    plat::registerDialog("OtherOption", &kOtherOption);
}
