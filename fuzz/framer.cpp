// Arbitrary bytes in arbitrary chunks into both packet framers, the way the
// poll loop hands them over: the client state picks the framer and the
// handlers switch states. After every chunk the tables must be consistent.
//
// Input: one byte choosing the starting client state, then chunks, each led
// by a byte giving its length.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chunks.h"
#include "input/entry.h"
#include "input/warning.h"
#include "link/console.h"
#include "link/modem.h"
#include "link/serial.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "shell/state.h"
#include "text/debug.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

namespace {

int16_t clientState = ST_COMM;
volatile uint32_t sink;

// Reads a length-prefixed text the way its consumer would.
void Touch(const uint8_t* text) {
    uint32_t sum = 0;
    for (int i = 0; i <= text[0]; i++) sum += text[i];
    sink = sum;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

template <typename T>
bool Within(T count, T capacity) {
    return count >= 0 && count <= capacity;
}

void CheckTables() {
    Check(Within<int16_t>(TacShipCount, TAC_SHIP_MAX));
    Check(Within<int16_t>(TacTorpCount, TAC_TORP_MAX));
    Check(Within<int16_t>(TacLineCount, TAC_LINE_MAX));
    Check(Within<int16_t>(TacPlanetCount, TAC_PLANET_MAX));
    Check(Within<int16_t>(TacExplodCount, TAC_EXPLOD_MAX));
    Check(Within<int16_t>(QuitCount, 3));
    for (int i = 0; i < TacShipCount; i++) Check(TacShipTable[i].image >= 0 && TacShipTable[i].image < 512);
}

}  // namespace

// The modules the handlers call, as cheap stand-ins.
Options options;
int16_t GetState() { return clientState; }
void SetState(int16_t newState) {
    Check(newState >= ST_INIT && newState <= ST_DEAD);
    clientState = newState;
}
void InsertMessage(const uint8_t* text) { Touch(text); }
void InsertPlayer(int16_t slot, const uint8_t* line) {
    Check(slot >= 0 && slot < PLAYER_COUNT);
    Touch(line);
}
void RemovePlayer(int16_t slot) { Check(slot >= 0 && slot < PLAYER_COUNT); }
void Warning(const uint8_t* text) { Touch(text); }
void WarningCstr(const char* text) { sink = uint32_t(std::strlen(text)); }
void RefreshEntry() {}
void RefreshInfo() {}
void GetShipInfo(int16_t shipClass) {
    Check(shipClass >= 0 && shipClass < SHIP_CLASS_COUNT);
    std::memcpy(me.maxStatus, ShipInfoTable[shipClass], sizeof me.maxStatus);
    me.shipClass = shipClass;
}
void RefreshGalacticPlayers() {}
void RefreshGalacticPlanets() {}
void EraseAllPlanets() {}
void BeginUpdate() {}
void EndUpdate() {}
void DebugMessage(const char*, ...) {}
void ResetConsoleParser() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ResetGameData();
    ResetFraming();
    clientState = int16_t(data[0] % 6);
    size_t at = 1;
    while (at < size) {
        const size_t n = std::min({ChunkLength(data[at++]), size - at, sizeof inbuf});
        std::memcpy(inbuf, data + at, n);
        if (clientState == ST_COMM)
            ProcessSerialDuringComm(int16_t(n));
        else
            ProcessSerialDuringPlay(int16_t(n));
        CheckTables();
        at += n;
    }
    return 0;
}
