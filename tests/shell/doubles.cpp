// Stand-ins for the link, view, input, graphics and menu modules.
#include "doubles.h"

#include <cstring>

#include "input/entry.h"
#include "input/input.h"
#include "input/warning.h"
#include "link/console.h"
#include "link/modem.h"
#include "link/serial.h"
#include "platform/resource.h"
#include "settings/menu.h"
#include "shell/state.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

namespace shelltest {

// A chunk is handed out once and then cleared, and a planned state switch is used up when it
// happens; pollResult stays in force until the next reset.
std::vector<uint8_t> pendingChunk;
int16_t pollResult = 0;
int16_t stateAfterFraming = -1;
int16_t switchAt = 0;
std::vector<std::vector<uint8_t>> consoleChunks;

// Puts the doubles back to quiet: no data, no planned switch, an empty call list. Calls recorded
// before it are lost, so the fixture runs it ahead of start-up.
void resetDoubles() {
    calls.clear();
    pendingChunk.clear();
    pollResult = 0;
    stateAfterFraming = -1;
    switchAt = 0;
    consoleChunks.clear();
}

using qbxtest::record;

// Puts the time into the recorded text, so a test can check the value passed on: 50 ms gives
// "UpdateTactical(50)".
static void recordMs(const char* name, uint32_t ms) { record(std::string(name) + "(" + std::to_string(ms) + ")"); }

// Takes inbuf[from, n) and, if the switch falls in it, stops there as the
// real framer does after the packet that moves the client; the terminal
// framer passes what it took on as text.
static int16_t frame(const char* name, int16_t n, int16_t from, TextSink text) {
    record(std::string(name) + "(" + std::to_string(from) + ".." + std::to_string(n) + ")");
    int16_t to = n;
    // switchAt counts from the start of inbuf, not from the start of this call. A value equal to n
    // lies outside the chunk and does not switch.
    if (stateAfterFraming >= 0 && switchAt >= from && switchAt < n) {
        to = switchAt;
        SetState(stateAfterFraming);
        // Used up, so that framing the rest of the chunk does not switch again.
        stateAfterFraming = -1;
    }
    // The state has already changed when the text is passed on. The play framer gives no sink, and
    // an empty range is not reported.
    if (text && to > from) text(inbuf + from, int16_t(to - from));
    return to;
}

}  // namespace shelltest

using qbxtest::record;
using shelltest::recordMs;

// Graphics.
void LoadScoutBitmaps(plat::Module*) { record("LoadScoutBitmaps"); }
// A null library gets a name of its own, so a test that looks for "LoadShipBitmaps" also proves
// that a module was passed.
void LoadShipBitmaps(plat::Module* lib) { record(lib ? "LoadShipBitmaps" : "LoadShipBitmaps(null)"); }
void LoadAllBitmaps(plat::Module*) { record("LoadAllBitmaps"); }
void DeleteAllBitmaps() { record("DeleteAllBitmaps"); }
void DeleteScoutBitmaps() { record("DeleteScoutBitmaps"); }
void DeleteShipBitmaps() { record("DeleteShipBitmaps"); }
void CreateAllColors() { record("CreateAllColors"); }
void SetColors() { record("SetColors"); }
void DeleteAllColors() { record("DeleteAllColors"); }
// Recorded under another name when the device context is null, as for the ship bitmaps.
void CreateAllFonts(plat::Dc* dc) { record(dc ? "CreateAllFonts" : "CreateAllFonts(null)"); }
void DeleteAllFonts() { record("DeleteAllFonts"); }

// Serial line and framing.
int16_t idModemDev = -1;
// The shared receive buffer: SerialPoll fills it from the start, and the framers read their range
// from it.
uint8_t inbuf[4096];
void SerialOpen() { record("SerialOpen"); }
void SerialClose() { record("SerialClose"); }
// Copies the pending chunk, which must fit into the 4096 bytes of inbuf, and returns its size. The
// next call then finds no chunk and returns pollResult.
int16_t SerialPoll() {
    if (shelltest::pendingChunk.empty()) return shelltest::pollResult;
    std::memcpy(inbuf, shelltest::pendingChunk.data(), shelltest::pendingChunk.size());
    int16_t n = int16_t(shelltest::pendingChunk.size());
    shelltest::pendingChunk.clear();
    return n;
}
// Reports no line end and leaves no trace in the call list.
const char* SerialTakeLineEnd() { return nullptr; }
void ResetFraming() { record("ResetFraming"); }
void ResetConsoleParser() { record("ResetConsoleParser"); }
int16_t QuitCount;
// Records the format as written, without filling in the arguments, so tests compare against the
// bare format.
void PrintMessage(const char* format, ...) { record(std::string("PrintMessage ") + format); }
int16_t ProcessSerialDuringComm(int16_t n, int16_t from, TextSink text) {
    return shelltest::frame("ProcessSerialDuringComm", n, from, text);
}
// Passes no sink, so bytes framed during play do not come out as text.
int16_t ProcessSerialDuringPlay(int16_t n, int16_t from) { return shelltest::frame("ProcessSerialDuringPlay", n, from, nullptr); }
// Keeps a copy of the bytes, because the pointer may lead into inbuf, which the next poll
// overwrites.
void InsertConsole(const uint8_t* bytes, int16_t count) {
    record("InsertConsole(" + std::to_string(count) + ")");
    shelltest::consoleChunks.emplace_back(bytes, bytes + count);
}

// Views, entry and warning line.
void InitEntry() { record("InitEntry"); }
void ResetEntry() { record("ResetEntry"); }
void InitTactical() { record("InitTactical"); }
void ResetTactical() { record("ResetTactical"); }
void UpdateTactical(uint32_t ms) { recordMs("UpdateTactical", ms); }
void InitGalactic() { record("InitGalactic"); }
void ResetGalactic() { record("ResetGalactic"); }
void UpdateGalactic(uint32_t ms) { recordMs("UpdateGalactic", ms); }
void InitInfo() { record("InitInfo"); }
void ResetInfo() { record("ResetInfo"); }
void UpdateWarning(uint32_t ms) { recordMs("UpdateWarning", ms); }

// Menu commands.
void InitMenu(plat::Wnd*) { record("InitMenu"); }
void ClickInputLine() { record("ClickInputLine"); }
void LowerMess() {}
// Command 199 is the Exit item. Destroying the window here lets the shutdown that follows run in
// the tests.
void DoMenu(plat::Wnd* wnd, uint16_t, uint16_t command, int32_t) {
    record("DoMenu(" + std::to_string(command) + ")");
    if (command == 199) plat::destroyWindow(wnd);
}

// Window procedures of the other windows.
#define DEFAULT_PROC(name) \
    int32_t name(plat::Wnd* w, uint16_t m, uint16_t wp, int32_t lp) { return plat::defWindowProc(w, m, wp, lp); }
// Each of these hands its messages straight to the default procedure, so the windows can be
// created, shown and destroyed without the code of their modules.
DEFAULT_PROC(TACTICALWNDPROC)
DEFAULT_PROC(ENTRYWNDPROC)
DEFAULT_PROC(GALACTICWNDPROC)
DEFAULT_PROC(INFOWNDPROC)
DEFAULT_PROC(MESSWNDPROC)
DEFAULT_PROC(CONSOLEWNDPROC)
DEFAULT_PROC(WARNINGWNDPROC)
DEFAULT_PROC(INPUTWNDPROC)
DEFAULT_PROC(DEBUGWNDPROC)
