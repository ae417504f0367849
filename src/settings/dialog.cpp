// The option dialogs: colours, communication, general and other settings.
#include "settings/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/color.h"
#include "input/input.h"
#include "link/serial.h"
#include "platform/dialog.h"
#include "settings/options.h"
#include "views/tactical.h"

namespace {

using plat::IdCancel;
using plat::IdOk;

// Ids within a group are consecutive because the handlers subtract the group's first id to get an
// index: 1013 is object 3, and 1025 is colour 5.
enum : uint16_t {
    ColorObjectFirst = 1010, ColorObjectLast = 1018,
    ColorChoiceFirst = 1020, ColorChoiceLast = 1027,
    ColorRevert = 1099,
};

// The offset in each radio group is the stored setting itself, so 2012 stores baudRate 2. The
// group sizes match the ranges ClampOptions accepts: 0 to 3 for baud and port, 0 to 2 for stop
// bits and parity.
enum : uint16_t {
    CommModemInit = 2001, CommPhone = 2002,
    CommBaudFirst = 2010, CommBaudLast = 2013,
    CommStopFirst = 2020, CommStopLast = 2022,
    CommParityFirst = 2030, CommParityLast = 2032,
    CommDataBits8 = 2040,
    CommPortFirst = 2050, CommPortLast = 2053,
    CommRevert = 2099,
};

enum : uint16_t {
    GenName = 3001,
    GenKeyMapList = 3003,
    GenScreenRate = 3021, GenServerRate = 3022,
    GenTorpFirst = 3051, GenTorpLast = 3053,
    GenPhaserFirst = 3061, GenPhaserLast = 3063,
    GenKeyRemap = 3071,
    GenSave = 3099,
};

// One entry for each object button, 1010 to 1018; workColors is indexed by that offset.
constexpr int kUsedColors = 9;
// The click keys are stored as these values, and ClampOptions accepts only 4 or 8 when a file is
// loaded.
constexpr int16_t kShiftKey = 4;
constexpr int16_t kControlKey = 8;
constexpr int kRemapSize = 32;
constexpr int kStringFieldSize = 255;

bool InRange(uint16_t id, uint16_t first, uint16_t last) { return id >= first && id <= last; }

void Close(plat::Wnd* dlg, int result) { plat::endDialog(dlg, result); }

// --- Color -------------------------------------------------------------------

int16_t colorObject;  // outlives the dialog: it opens on the last object chosen
// Choices are collected here and reach the options record only on OK, so Cancel has nothing to
// undo.
int16_t workColors[kUsedColors];

// Relies on colour values 0 to 7, which give ids 1020 to 1027; ClampOptions holds loaded values to
// that range.
void ShowColorChoice(plat::Wnd* dlg) {
    plat::checkRadioButton(dlg, ColorChoiceFirst, ColorChoiceLast, uint16_t(ColorChoiceFirst + workColors[colorObject]));
}

// The working copy must be filled before ShowColorChoice reads it, and this also drops whatever a
// cancelled session left there.
void OpenColor(plat::Wnd* dlg) {
    std::memcpy(workColors, options.colors, sizeof workColors);
    plat::checkRadioButton(dlg, ColorObjectFirst, ColorObjectLast, uint16_t(ColorObjectFirst + colorObject));
    ShowColorChoice(dlg);
}

void StoreColors() {
    bool changed = false;
    for (int i = 0; i < kUsedColors; ++i) {
        // The comparison has to come before the assignment, or no difference would ever be seen.
        changed |= options.colors[i] != workColors[i];
        options.colors[i] = workColors[i];
    }
    SetColors();
    if (changed) MarkOptionsHaveChanged();
}

// Picking an object only moves the colour buttons to that object's working colour; picking a
// colour changes the working copy of the current object.
void ColorCommand(plat::Wnd* dlg, uint16_t id) {
    if (InRange(id, ColorObjectFirst, ColorObjectLast)) {
        colorObject = int16_t(id - ColorObjectFirst);
        return ShowColorChoice(dlg);
    }
    if (InRange(id, ColorChoiceFirst, ColorChoiceLast)) {
        workColors[colorObject] = int16_t(id - ColorChoiceFirst);
        return;
    }
    switch (id) {
    case ColorRevert:
        // Reverts the selected object alone; colours picked for the others stay as edited.
        workColors[colorObject] = options.colors[colorObject];
        ShowColorChoice(dlg);
        break;
    case IdOk:
        StoreColors();
        Close(dlg, IdOk);
        break;
    case IdCancel: Close(dlg, IdCancel); break;
    default: break;
    }
}

// --- Communication -----------------------------------------------------------

struct CommChoice {
    // Button offsets within their groups, not real line settings: a baudRate of 2 means the third
    // baud button.
    int16_t baudRate, stopBits, parity, comPort;
};
CommChoice workComm;

// A string field of a preference file need not be terminated inside it.
void ShowField(plat::Wnd* dlg, uint16_t id, const char* field) {
    char text[kStringFieldSize + 1];
    // The precision stops the copy after 255 characters even when the field has no terminator, and
    // the extra byte of the buffer leaves room for one.
    std::snprintf(text, sizeof text, "%.*s", int(strnlen(field, kStringFieldSize)), field);
    plat::setDlgItemText(dlg, id, text);
}

void ShowComm(plat::Wnd* dlg) {
    plat::checkRadioButton(dlg, CommBaudFirst, CommBaudLast, uint16_t(CommBaudFirst + workComm.baudRate));
    plat::checkRadioButton(dlg, CommParityFirst, CommParityLast, uint16_t(CommParityFirst + workComm.parity));
    plat::checkRadioButton(dlg, CommStopFirst, CommStopLast, uint16_t(CommStopFirst + workComm.stopBits));
    // This box is shown checked every time and has no working value; CommCommand ignores its id,
    // and StoreComm stores nothing for it.
    plat::checkDlgButton(dlg, CommDataBits8, true);
    plat::checkRadioButton(dlg, CommPortFirst, CommPortLast, uint16_t(CommPortFirst + workComm.comPort));
}

// Opening and Revert alike: everything from the record.
void LoadComm(plat::Wnd* dlg) {
    workComm = CommChoice{options.baudRate, options.stopBits, options.parity, options.comPort};
    ShowField(dlg, CommModemInit, options.modemInit);
    ShowField(dlg, CommPhone, options.phoneNumber);
    ShowComm(dlg);
}

// Stores an edit's text in a string field; true when it differs.
bool StoreField(plat::Wnd* dlg, uint16_t id, char* field) {
    char text[kStringFieldSize + 1];
    plat::dlgItemText(dlg, id, text, kStringFieldSize);
    // The comparison ends at the terminator, so leftover bytes behind a shorter string do not
    // count as a change. It must run before the copy below overwrites the old text.
    bool differs = std::strncmp(text, field, kStringFieldSize) != 0;
    std::memcpy(field, text, std::strlen(text) + 1);
    return differs;
}

void StoreComm(plat::Wnd* dlg) {
    bool changed = StoreField(dlg, CommModemInit, options.modemInit);
    // Uses |= rather than ||, so the phone number is stored even when the modem string has already
    // changed.
    changed |= StoreField(dlg, CommPhone, options.phoneNumber);
    changed |= workComm.baudRate != options.baudRate || workComm.stopBits != options.stopBits ||
               workComm.parity != options.parity || workComm.comPort != options.comPort;
    options.baudRate = workComm.baudRate;
    options.stopBits = workComm.stopBits;
    options.parity = workComm.parity;
    options.comPort = workComm.comPort;
    // The line is reopened on every OK, changed or not, and only after the record holds the new
    // settings.
    SerialReopen();
    if (changed) MarkOptionsHaveChanged();
}

// Radio clicks touch only workComm. The two text fields have no working copy: their edits stay in
// the controls until StoreComm reads them, and Revert refills them from the record.
void CommCommand(plat::Wnd* dlg, uint16_t id) {
    if (InRange(id, CommBaudFirst, CommBaudLast)) workComm.baudRate = int16_t(id - CommBaudFirst);
    else if (InRange(id, CommStopFirst, CommStopLast)) workComm.stopBits = int16_t(id - CommStopFirst);
    else if (InRange(id, CommParityFirst, CommParityLast)) workComm.parity = int16_t(id - CommParityFirst);
    else if (InRange(id, CommPortFirst, CommPortLast)) workComm.comPort = int16_t(id - CommPortFirst);
    else if (id == CommRevert) LoadComm(dlg);
    else if (id == IdOk) {
        StoreComm(dlg);
        Close(dlg, IdOk);
    } else if (id == IdCancel) {
        Close(dlg, IdCancel);
    }
}

// --- General -----------------------------------------------------------------

int16_t torpChoice;    // 0 Shift, 1 Ctrl, 2 Alt
// Numbered like torpChoice. Both are set when the dialog opens, follow the radio clicks and are
// turned back into key values by StoreGeneral.
int16_t phaserChoice;

// Each box edits the flag its view reads (tactical view: [2] planet names,
// [3] planet resources, [4] ship shields, [5] single-point torpedoes; galactic
// map: [2] planet resources). No view reads a planet-race flag.
struct FlagBox {
    uint16_t id;
    uint8_t* field;
};
// OpenGeneral and StoreGeneral both walk this table, so one row is enough to have a box shown and
// stored. The pointers lead straight into the options record.
const FlagBox kFlagBoxes[] = {
    {3011, &options.generalFlags[0]},  {3012, &options.generalFlags[1]},
    {3031, &options.tacticalFlags[4]}, {3032, &options.tacticalFlags[3]},
    {3033, &options.tacticalFlags[2]}, {3034, &options.tacticalFlags[5]},
    {3041, &options.galacticFlags[0]}, {3042, &options.galacticFlags[2]},
};

// Shift is the fallback here, so 4 becomes choice 0 and 8 becomes choice 1; ClickKeyOf turns these
// back into 4 and 8.
int16_t ChoiceOf(int16_t clickKey) { return clickKey == kControlKey ? 1 : 0; }
int16_t ClickKeyOf(int16_t choice) { return choice == 1 ? kControlKey : kShiftKey; }

void ShowName(plat::Wnd* dlg) {
    char text[sizeof options.name.text + 1];
    // The stored name is counted, not terminated, so its length is passed as the precision.
    std::snprintf(text, sizeof text, "%.*s", int(options.name.length), options.name.text);
    plat::setDlgItemText(dlg, GenName, text);
}

void OpenGeneral(plat::Wnd* dlg) {
    ShowName(dlg);
    for (const FlagBox& box : kFlagBoxes) plat::checkDlgButton(dlg, box.id, *box.field != 0);
    plat::setDlgItemUInt(dlg, GenScreenRate, uint16_t(options.screenUpdateRate));
    plat::setDlgItemUInt(dlg, GenServerRate, uint16_t(options.elxUpdateRate));
    torpChoice = ChoiceOf(options.torpClickKey);
    phaserChoice = ChoiceOf(options.phaserClickKey);
    plat::checkRadioButton(dlg, GenTorpFirst, GenTorpLast, uint16_t(GenTorpFirst + torpChoice));
    plat::checkRadioButton(dlg, GenPhaserFirst, GenPhaserLast, uint16_t(GenPhaserFirst + phaserChoice));
    DisplayKeyMap(dlg);
}

// Pairs of characters: typing the first then acts as the second.
bool ApplyKeyRemap(plat::Wnd* dlg) {
    char text[kRemapSize];
    int length = plat::dlgItemText(dlg, GenKeyRemap, text, kRemapSize);
    // Stepping by two with i + 1 in bounds drops an unpaired last character: "abc" maps a to b and
    // ignores c. Each pair sets one entry without chaining, so "abba" swaps a and b.
    for (int i = 0; i + 1 < length; i += 2) {
        // The casts make bytes above 127 come out as 128 or more instead of negative, so the check
        // below keeps them from indexing outside the key map.
        auto from = uint8_t(text[i]), to = uint8_t(text[i + 1]);
        if (from < 128 && to < 128) options.keyMap[from] = to;
    }
    return length > 0;
}

bool StoreName(plat::Wnd* dlg) {
    char text[sizeof options.name.text + 1];
    int length = plat::dlgItemText(dlg, GenName, text, sizeof text);
    // The lengths are compared first, so memcmp runs only when both names have the same number of
    // characters.
    bool differs = length != options.name.length || std::memcmp(text, options.name.text, size_t(length)) != 0;
    options.name.length = uint8_t(length);
    // Clearing the whole field first leaves no tail of a longer old name in the record, which is
    // written to the preference file byte for byte.
    std::memset(options.name.text, 0, sizeof options.name.text);
    std::memcpy(options.name.text, text, size_t(length));
    return differs;
}

// A rate edit holds a number the input line's prompt would take, or the
// stored rate stays.
int16_t RateIn(plat::Wnd* dlg, uint16_t id, int16_t max, int16_t rate) {
    char text[8];
    plat::dlgItemText(dlg, id, text, sizeof text);
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // Accepts a whole number from 1 to max. With max 9, "7" gives 7, while an empty edit, "7x",
    // "0" and "10" all keep the current rate.
    return end == text || *end || value < 1 || value > max ? rate : int16_t(value);
}

// The rates apply at once, as the input line's prompts apply them.
bool StoreRates(plat::Wnd* dlg) {
    // The limits 9 and 5 are the same as those ClampOptions applies to a loaded file.
    int16_t screen = RateIn(dlg, GenScreenRate, 9, options.screenUpdateRate);
    int16_t relay = RateIn(dlg, GenServerRate, 5, options.elxUpdateRate);
    bool changed = screen != options.screenUpdateRate || relay != options.elxUpdateRate;
    if (screen != options.screenUpdateRate) SetTacticalUpdateRate(options.screenUpdateRate = screen);
    if (relay != options.elxUpdateRate) {
        // ChangeElxRate takes no argument, so the new rate is put in the record before the call.
        options.elxUpdateRate = relay;
        ChangeElxRate();
    }
    return changed;
}

// Every step combines with |=, so each part of the dialog is stored whatever changed before it.
// Nothing is written to disk here; the options are only marked as changed.
void StoreGeneral(plat::Wnd* dlg) {
    bool changed = false;
    for (const FlagBox& box : kFlagBoxes) {
        // Flags are stored as 0 or 1. A file may have left a 2, which shows as checked; OK then
        // stores 1 and counts that as a change.
        uint8_t value = plat::isDlgButtonChecked(dlg, box.id) ? 1 : 0;
        changed |= value != *box.field;
        *box.field = value;
    }
    changed |= StoreName(dlg);
    changed |= StoreRates(dlg);
    int16_t torp = ClickKeyOf(torpChoice), phaser = ClickKeyOf(phaserChoice);
    changed |= torp != options.torpClickKey || phaser != options.phaserClickKey;
    options.torpClickKey = torp;
    options.phaserClickKey = phaser;
    changed |= ApplyKeyRemap(dlg);
    if (changed) MarkOptionsHaveChanged();
}

void GeneralCommand(plat::Wnd* dlg, uint16_t id) {
    if (InRange(id, GenTorpFirst, GenTorpLast)) {
        torpChoice = int16_t(id - GenTorpFirst);
    } else if (InRange(id, GenPhaserFirst, GenPhaserLast)) {
        phaserChoice = int16_t(id - GenPhaserFirst);
    } else if (id == IdOk || id == GenSave) {
        StoreGeneral(dlg);
        // The dialog's values must already be in the record, since SaveOptions writes the record.
        // It may open Save As; the dialog closes with OK even if that is cancelled.
        if (id == GenSave) SaveOptions();
        Close(dlg, IdOk);
    } else if (id == IdCancel) {
        Close(dlg, IdCancel);
    }
}

}  // namespace

// Answers true for the two messages it handles and false for any other, as the communication and
// general procedures do.
bool COLORDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t) {
    if (msg == plat::MsgInitDialog) OpenColor(dlg);
    else if (msg == plat::MsgCommand) ColorCommand(dlg, id);
    else return false;
    return true;
}

bool COMMDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t) {
    if (msg == plat::MsgInitDialog) LoadComm(dlg);
    else if (msg == plat::MsgCommand) CommCommand(dlg, id);
    else return false;
    return true;
}

bool GENERALDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t) {
    if (msg == plat::MsgInitDialog) OpenGeneral(dlg);
    else if (msg == plat::MsgCommand) GeneralCommand(dlg, id);
    else return false;
    return true;
}

// Has no settings to load or store, so it does not handle the init message; either button simply
// closes it with its own id as the result.
bool OTHERDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t) {
    if (msg != plat::MsgCommand) return false;
    if (id == IdOk || id == IdCancel) Close(dlg, id);
    return true;
}

// Lists remapped keys in the pair form ApplyKeyRemap reads: if a acts as b, the text contains
// "ab". Keys that map to themselves are left out.
void DisplayKeyMap(plat::Wnd* dlg) {
    // Room for two characters per key plus the terminator; the loop starts at 1, so at most 254
    // characters are used.
    char text[2 * 128 + 1];
    int length = 0;
    for (int k = 1; k < 128; ++k) {
        uint8_t m = options.keyMap[k];
        // The text cannot hold a zero, and values from a file may lie
        // outside the key-type table.
        if (m == k || m == 0 || m >= 128 || KeyType[m] == 0) continue;
        text[length++] = char(k);
        text[length++] = char(m);
    }
    text[length] = 0;
    plat::setDlgItemText(dlg, GenKeyMapList, text);
}
