// The menu bar's and the accelerators' commands.
#include "settings/menu.h"

#include <cstdio>
#include <cstring>

#include "input/warning.h"
#include "link/serial.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/menu.h"
#include "protocol/send.h"
#include "settings/dialog.h"
#include "settings/options.h"
#include "shell/quillbex.h"
#include "shell/state.h"
#include "text/debug.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"

namespace {

enum : uint16_t {
    CmdNew = 101, CmdOpen = 102, CmdSave = 103, CmdSaveAs = 104, CmdAbort = 105, CmdExit = 199,
    CmdGeneral = 201, CmdColor = 202, CmdComm = 203, CmdOther = 204,
    CmdPlayerList = 301, CmdShortMode = 302, CmdRefreshGalaxy = 303, CmdReceiveWarning = 304,
    CmdReceivePlayerList = 305, CmdTcp = 306, CmdUdp = 307, CmdResetStats = 308,
    CmdReceiveAll = 311, CmdReceiveTeam = 312, CmdReceiveSelf = 313, CmdReceiveKill = 314,
    CmdDial = 401, CmdStartElx = 402, CmdHangUp = 403,
    CmdStateFirst = 501, CmdStateLast = 505,
    CmdContents = 901, CmdAbout = 999, CmdStrips = 1000,
};

int16_t receiveWarnings;
int16_t receivePlayerList;
int16_t receiveMessages;
bool debugMenuAsked;

// The receive commands: each flips one bit of its value, shows the check mark
// and a confirmation, and tells the relay the whole value.
struct ReceiveToggle {
    uint16_t command;
    int16_t* value;
    int16_t bit;
    const char* stoppedText;
    const char* willText;
    void (*send)(int16_t);
};

const ReceiveToggle kToggles[] = {
    {CmdReceiveWarning, &receiveWarnings, 1, "Stopped receiving warnings", "Will receive warnings", SendTogWarn},
    {CmdReceivePlayerList, &receivePlayerList, 1, "Stopped receiving player list", "Will receive player list",
     SendTogPlayer},
    {CmdReceiveAll, &receiveMessages, 1, "Stopped receiving 'To All' messages", "Will receive 'To All' messages",
     SendTogMsg},
    {CmdReceiveTeam, &receiveMessages, 2, "Stopped receiving 'To Team' messages", "Will receive 'To Team' messages",
     SendTogMsg},
    {CmdReceiveSelf, &receiveMessages, 4, "Stopped receiving 'To Self' messages", "Will receive 'To Self' messages",
     SendTogMsg},
    {CmdReceiveKill, &receiveMessages, 8, "Stopped receiving 'Kill' messages", "Will receive 'Kill' messages",
     SendTogMsg},
};

bool IsOn(const ReceiveToggle& t) { return (*t.value & t.bit) != 0; }

const ReceiveToggle* FindToggle(uint16_t command) {
    for (const ReceiveToggle& t : kToggles)
        if (t.command == command) return &t;
    return nullptr;
}

// Confirmations belong to the play screen; elsewhere the warning line is hidden.
void Confirm(int16_t state, const char* text) {
    if (state == ST_PLAY) WarningCstr(text);
}

void SetPlayerListItem(plat::Menu* menu, int16_t mode) {
    plat::setMenuItemText(menu, CmdPlayerList, mode == 1 ? "Show Playerlist\tAlt+P" : "Show Message\tAlt+P");
}

void FlipReceive(plat::Menu* menu, int16_t state, const ReceiveToggle& t) {
    *t.value = int16_t(*t.value ^ t.bit);
    plat::checkMenuItem(menu, t.command, IsOn(t));
    Confirm(state, IsOn(t) ? t.willText : t.stoppedText);
    t.send(*t.value);
}

// Sends a text field with "\r\n" after it. The line is built big enough for
// any field, so a long number or relay command is never sent cut short.
void SendLine(const char* format, const char* field, size_t fieldSize) {
    char line[sizeof options.elxCommand + 8];
    int length = std::snprintf(line, sizeof line, format, int(strnlen(field, fieldSize)), field);
    if (length > 0) SerialWrite(line, int16_t(length));
}

void Show(plat::Wnd* wnd, bool visible) {
    plat::showWindow(wnd, visible ? plat::Show::ShowNoActivate : plat::Show::Hide);
}

// The toggle follows what is seen: entering play shows the strips, so the
// first press hides them.
void ToggleStrips() {
    const bool strips = !plat::isVisible(hWndInput);
    Show(hWndInput, strips);
    Show(hWndWarning, strips);
    Show(hWndMisc, strips);
    Show(hWndMisc2, !strips);
}

void ShowAbout(plat::Wnd* mainWnd) {
    char text[64];
    std::snprintf(text, sizeof text, "%s\nVersion %s", ProgName, QBX_VERSION);
    plat::messageBox(mainWnd, text, "About Quillbex", plat::BoxOk | plat::BoxIconInfo);
}

bool DebugMenuWanted() {
    char value[8];
    plat::profileString("Preference", "debug", "0", value, sizeof value, "quillbex.ini");
    return debugMenuAsked || std::strcmp(value, "1") == 0;
}

// The key help in the message window. Outside play, where that window is
// hidden, it comes up over the others, and choosing Contents again while the
// help shows puts it away.
void ShowContents(int16_t state) {
    const bool inPlay = state == ST_PLAY || state == ST_DEAD;
    if (plat::isVisible(hWndMess) && MessHelpShown()) {
        ToggleMessHelpMode();
        if (inPlay) return;
        plat::showWindow(hWndMess, plat::Show::Hide);
        LowerMess();
        return;
    }
    SwitchMessMode(2);
    plat::showWindow(hWndMess, plat::Show::ShowNoActivate);
    if (!inPlay) plat::raiseWindow(hWndMess);
}

void RunDialog(plat::Wnd* mainWnd, const char* name, plat::DlgProc proc) {
    plat::dialogBox(plat::instanceOf(mainWnd), name, mainWnd, proc);
}

void Carry(plat::Wnd* mainWnd, plat::Menu* menu, int16_t state, uint16_t command) {
    if (const ReceiveToggle* t = FindToggle(command)) return FlipReceive(menu, state, *t);
    if (command >= CmdStateFirst && command <= CmdStateLast) return SetState(int16_t(command - 500));
    switch (command) {
    case CmdNew: NewOptions(); break;
    case CmdOpen: OpenOptions(); break;
    case CmdSave: SaveOptions(); break;
    case CmdSaveAs: SaveAsOptions(); break;
    case CmdAbort: SendAbort(); break;
    case CmdExit: plat::sendMessage(mainWnd, plat::MsgClose, 0, 0); break;
    case CmdGeneral: RunDialog(mainWnd, "GeneralOption", GENERALDLGPROC); break;
    case CmdColor: RunDialog(mainWnd, "ColorOption", COLORDLGPROC); break;
    case CmdComm: RunDialog(mainWnd, "CommOption", COMMDLGPROC); break;
    case CmdOther: RunDialog(mainWnd, "OtherOption", OTHERDLGPROC); break;
    case CmdPlayerList:
        SetPlayerListItem(menu, ToggleMessMode());
        plat::drawMenuBar(mainWnd);
        break;
    case CmdShortMode: ToggleMessShortMode(); break;
    case CmdRefreshGalaxy:
        if (state != ST_PLAY) break;
        RefreshGalactic();
        RefreshInfo();
        break;
    case CmdTcp:
        Confirm(state, "Will use TCP only");
        SendSetUDP(0);
        break;
    case CmdUdp:
        Confirm(state, "Will use TCP and UDP");
        SendSetUDP(1);
        break;
    case CmdResetStats: SendResetStat(); break;
    case CmdDial:
        // A line that ended is opened again for the new call.
        if (idModemDev < 0) SerialOpen();
        SendLine("atd%.*s\r\n", options.phoneNumber, sizeof options.phoneNumber); break;
    case CmdStartElx:
        DebugMessage("Accelerated: Start");
        SendLine("%.*s\r\n", options.elxCommand, sizeof options.elxCommand);
        break;
    case CmdHangUp:
        SerialReopen();
        ReturnToTerminal();
        break;
    case CmdContents: ShowContents(state); break;
    case CmdAbout: ShowAbout(mainWnd); break;
    case CmdStrips:
        if (state == ST_PLAY) ToggleStrips();
        break;
    default: break;  // unknown numbers: only the focus goes back
    }
}

}  // namespace

void ShowDebugMenu(bool shown) { debugMenuAsked = shown; }

void InitMenu(plat::Wnd* mainWnd) {
    // A fresh start of the main window starts from the initial requests.
    receiveWarnings = 1;
    receivePlayerList = 1;
    receiveMessages = 15;
    plat::Menu* menu = plat::menuOf(mainWnd);
    SetPlayerListItem(menu, GetMessMode());
    for (const ReceiveToggle& t : kToggles) plat::checkMenuItem(menu, t.command, IsOn(t));
    if (!DebugMenuWanted() && plat::removeMenuPopup(menu, "Debug")) plat::drawMenuBar(mainWnd);
}

void DoMenu(plat::Wnd* mainWnd, uint16_t, uint16_t command, int32_t) {
    plat::Wnd* focus = plat::focusWindow();
    plat::Menu* menu = plat::menuOf(mainWnd);
    int16_t state = GetState();
    Carry(mainWnd, menu, state, command);
    // Exit has destroyed the windows by now.
    if (!plat::isWindow(focus)) return;
    plat::setFocus(focus);
    plat::invalidate(focus, nullptr, false);
}
