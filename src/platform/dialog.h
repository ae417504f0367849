// Modal dialogs from templates in dialog units, message boxes and the open
// and save file dialogs. All are drawn by the platform and run their own
// modal message loop, so they can be driven from the headless host's script.
#pragma once
#include <cstdint>

namespace plat {

struct Wnd;
struct Module;

// Dialog units: x units are a quarter of the system font's average
// character width, y units an eighth of its height (8 x 16 pixels: 2 px
// per unit either way).
constexpr int DialogBaseX = 8;
constexpr int DialogBaseY = 16;
constexpr int dluToPixelsX(int dlu) { return dlu * DialogBaseX / 4; }
constexpr int dluToPixelsY(int dlu) { return dlu * DialogBaseY / 8; }

using DlgProc = bool (*)(Wnd* dlg, uint16_t msg, uint16_t id, int32_t extra);

enum class Ctl : uint8_t {
    Static,        // left-aligned text
    StaticRight,   // right-aligned text
    StaticNoWrap,  // left-aligned, one line, cut at the right
    GroupBox,
    BlackFrame,
    PushButton,
    DefPushButton,
    AutoRadio,
    AutoCheck,
    Edit,
};
enum : uint16_t {
    CtlGroup = 0x01,     // starts a radio group
    CtlDisabled = 0x02,
    CtlHScroll = 0x04,   // edit scrolls horizontally
    CtlPassword = 0x08,  // edit shows stars
};
struct ControlDef {
    Ctl kind;
    uint16_t id;  // 0xFFFF for controls without an id
    const char* text;
    int x, y, w, h;  // dialog units
    uint16_t flags;
};
constexpr uint16_t NoId = 0xFFFF;
struct DialogTemplate {
    const char* caption;
    int x, y, w, h;  // dialog units, relative to the owner's client area
    const ControlDef* controls;
    int controlCount;
};

// Control notifications (high word of the command's lParam).
enum : uint16_t { NotifyClicked = 0, NotifyEditChange = 0x300 };
// Standard button ids.
enum : uint16_t { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

// Runs the dialog modally; the procedure gets MsgInitDialog, then
// MsgCommand for every button press and edit change. Escape sends IdCancel,
// Return the default button. Returns endDialog's result, -1 if the template is unknown.
int dialogBox(Module* instance, const char* templateName, Wnd* owner, DlgProc proc);
void endDialog(Wnd* dlg, int result);
Wnd* dlgItem(Wnd* dlg, uint16_t id);
void setDlgItemText(Wnd* dlg, uint16_t id, const char* text);
int dlgItemText(Wnd* dlg, uint16_t id, char* buf, int size);  // at most size - 1 characters
void setDlgItemUInt(Wnd* dlg, uint16_t id, unsigned value);
void checkDlgButton(Wnd* dlg, uint16_t id, bool checked);
bool isDlgButtonChecked(Wnd* dlg, uint16_t id);
// Checks id and unchecks the others of first..last.
void checkRadioButton(Wnd* dlg, uint16_t first, uint16_t last, uint16_t id);
// The dialog that is open now (innermost), or null.
Wnd* activeDialog();

enum : uint16_t { BoxOk = 0, BoxYesNoCancel = 3, BoxYesNo = 4, BoxIconStop = 0x10, BoxIconQuestion = 0x20, BoxIconInfo = 0x40 };
// Returns IdOk, IdYes, IdNo or IdCancel.
int messageBox(Wnd* owner, const char* text, const char* caption, uint16_t style);

struct FileDialog {
    Wnd* owner = nullptr;
    const char* filter = nullptr;  // pairs of description and pattern, "Prefs (*.prf)\0*.prf\0\0"
    char* file = nullptr;          // in: initial name; out: the chosen path
    int fileSize = 0;
    const char* title = nullptr;
    const char* initialDir = nullptr;  // the folder shown first (else the working one)
    const char* defaultExt = nullptr;  // added to a name typed without one
    bool mustExist = false;            // open: the file must exist
    bool confirmOverwrite = false;     // save: ask before replacing
};
bool openFileDialog(FileDialog& fd);
bool saveFileDialog(FileDialog& fd);

}  // namespace plat
