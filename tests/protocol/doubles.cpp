/*
 * Replaces the client's views, message window and state machine with functions that note their
 * calls in one ordered log, so a test can feed bytes to the protocol and then compare names,
 * arguments and packet contents. Message boxes go to a list of their own, and the client state is
 * a plain variable that GetState reads and SetState changes. Log, boxes and state are globals
 * shared by the whole test program, so resetAll has to run before each test.
 */
#include "protocol/doubles.h"

#include <cstring>

#include "input/entry.h"
#include "input/warning.h"
#include "link/modem.h"
#include "platform/dialog.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "shell/state.h"
#include "support/trace.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

namespace prototest {

namespace {
std::vector<Call> log;
std::vector<std::pair<std::string, std::string>> boxes;
int16_t clientState = ST_COMM;

// Length byte, payload and end mark: a payload of 2 gives 4 bytes.
std::vector<uint8_t> PacketBytes() { return {packet, packet + packet[0] + 2}; }

// The default for bytes is evaluated anew at each call, so every entry keeps the packet as it was
// at that moment.
void Record(const char* name, int arg = 0, std::vector<uint8_t> bytes = PacketBytes(), std::string text = {}) {
    log.push_back({name, arg, std::move(bytes), std::move(text)});
}

std::vector<uint8_t> Prefixed(const uint8_t* s) { return {s, s + s[0] + 1}; }
}  // namespace

std::vector<Call>& calls() { return log; }
std::vector<std::string> callNames() {
    std::vector<std::string> names;
    for (const Call& c : log) names.push_back(c.name);
    return names;
}
// Searches from the newest entry back. The pointer leads into the log and dies with the next
// recorded call or resetAll.
const Call* lastCall(const std::string& name) {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}
int countOf(const std::string& name) {
    int n = 0;
    for (const Call& c : log) n += c.name == name;
    return n;
}
std::vector<std::pair<std::string, std::string>>& messageBoxes() { return boxes; }
void setClientState(int16_t state) { clientState = state; }

void resetAll() {
    log.clear();
    qbxtest::traceLines().clear();
    boxes.clear();
    // Assigned directly, since SetState would leave an entry in the log just cleared.
    clientState = ST_COMM;
    ResetGameData();
    ResetFraming();
    std::memset(packet, 0, sizeof packet);
    options = Options{};
    options.comPort = 1;
    options.baudRate = 2;
}

}  // namespace prototest

using prototest::Record;
using prototest::Prefixed;

Options options;

int16_t GetState() { return prototest::clientState; }
void SetState(int16_t newState) {
    Record("SetState", newState);
    prototest::clientState = newState;
}

// The argument is 1 when the handler passed the packet buffer itself and not a copy.
void InsertMessage(const uint8_t* text) { Record("InsertMessage", text == packet); }
void InsertPlayer(int16_t slot, const uint8_t* line) {
    Record("InsertPlayer", slot, Prefixed(line), std::string(reinterpret_cast<const char*>(line + 1), line[0]));
}
void RemovePlayer(int16_t slot) { Record("RemovePlayer", slot); }
void Warning(const uint8_t* text) { Record("Warning", text == packet); }
void WarningCstr(const char* text) { Record("WarningCstr", 0, {}, text); }
void RefreshEntry() { Record("RefreshEntry"); }
void ResetConsoleParser() {}
void RefreshInfo() { Record("RefreshInfo"); }
// The class maxima are the info panel's (its tests read them); here only
// the class the handler asked for is kept.
void GetShipInfo(int16_t shipClass) {
    Record("GetShipInfo", shipClass);
    // The handler asks again while no class is set, so the double has to store it.
    me.shipClass = shipClass;
}
void RefreshGalacticPlayers() { Record("RefreshGalacticPlayers"); }
void RefreshGalacticPlanets() { Record("RefreshGalacticPlanets"); }
void EraseAllPlanets() { Record("EraseAllPlanets"); }
void BeginUpdate() { Record("BeginUpdate"); }
void EndUpdate() { Record("EndUpdate"); }

namespace plat {
int messageBox(Wnd*, const char* text, const char* caption, uint16_t) {
    prototest::messageBoxes().push_back({text, caption});
    return 1;
}
}  // namespace plat
