/*
 * Gives the shared client state its storage and supplies the constant label and limit tables. The
 * state is plain globals, so whatever a packet handler stores is what the next reader sees. Each
 * tactical array is paired with a count, and only entries below that count are valid. The label
 * lookups check their index first, so they accept raw packet values.
 */
#include "protocol/data.h"

#include <cstring>

GameInfo game;
OwnShip me;
GalaPlanet GalaPlanetTable[PLANET_COUNT];
GalaPlayer GalaPlayerTable[PLAYER_COUNT];

TacShip TacShipTable[TAC_SHIP_MAX];
TacTorp TacTorpTable[TAC_TORP_MAX];
TacLine TacLineTable[TAC_LINE_MAX];
TacPlanet TacPlanetTable[TAC_PLANET_MAX];
TacExplod TacExplodTable[TAC_EXPLOD_MAX];
int16_t TacShipCount;
int16_t TacTorpCount;
int16_t TacLineCount;
int16_t TacPlanetCount;
int16_t TacExplodCount;

int16_t updateNotReceived;
int16_t QuitCount;
int16_t RefitFlag;

// Rows follow ShipClassLabel and columns the STATUS_ indices: row 2, "CA", has 10000 in the fuel
// column and 9 in the warp column.
const uint16_t ShipInfoTable[SHIP_CLASS_COUNT][STATUS_COUNT] = {
    {75, 75, 5000, 12, 100, 100},    {85, 85, 7000, 10, 100, 100},  {100, 100, 10000, 9, 100, 100},
    {130, 130, 14000, 8, 100, 100},  {80, 200, 6000, 8, 100, 100},  {500, 600, 60000, 2, 130, 100},
    {100, 100, 10000, 20, 100, 100},
};

const char ShipIdLabel[SHIP_ID_COUNT + 1] = "0123456789abcdefghijklmn";
const char RaceLabel[RACE_LABEL_COUNT + 1] = "FRKOI?";
const char* const ShipClassLabel[SHIP_CLASS_COUNT] = {"SC", "DD", "CA", "BB", "AS", "SB", "GA"};
// Padded to ten characters each, which keeps the columns of the player list line aligned.
const char* const RankNameTable[RANK_COUNT] = {
    "Ensign    ", "Lieutenant", "Lt. Cmdr. ", "Commander ", "Captain   ",
    "Flt. Capt.", "Commodore ", "Rear Adm. ", "Admiral   ",
};
const char* const PlanetNameTable[PLANET_COUNT] = {
    "Ear", "Rig", "Can", "Bet", "Org", "Den", "Cet", "Alt", "Veg", "Alp", "Rom", "Eri", "Ald", "Reg",
    "Cap", "Tau", "Dra", "Sir", "Ind", "Hyd", "Kli", "Pli", "And", "Lal", "Pol", "Lyr", "Sco", "Mir",
    "Cyg", "Cas", "Ori", "Cas", "El ", "Spi", "Pro", "Pol", "Arc", "Urs", "Her", "Ant",
};

// The index is signed, so the lower test also rejects NO_SHIP_CLASS (-1).
static bool InRange(int16_t i, int16_t count) { return i >= 0 && i < count; }

char ShipIdLetter(int16_t slot) { return InRange(slot, SHIP_ID_COUNT) ? ShipIdLabel[slot] : '?'; }
char RaceLetter(int16_t race) { return InRange(race, RACE_LABEL_COUNT) ? RaceLabel[race] : '?'; }
const char* ShipClassName(int16_t shipClass) {
    return InRange(shipClass, SHIP_CLASS_COUNT) ? ShipClassLabel[shipClass] : "?";
}
const char* RankName(int16_t rank) { return InRange(rank, RANK_COUNT) ? RankNameTable[rank] : "?"; }
const char* PlanetName(int16_t planet) { return InRange(planet, PLANET_COUNT) ? PlanetNameTable[planet] : "?"; }
char OwnRaceLetter() {
    // An out-of-range slot selects index 5, the '?' at the end of RaceLabel.
    return RaceLetter(InRange(me.slot, PLAYER_COUNT) ? GalaPlayerTable[me.slot].race : RACE_LABEL_COUNT - 1);
}

void ResetGameData() {
    game = {};
    // Assigned rather than zeroed with memset: shipClass must return to -1, because 0 is a real
    // class.
    me = OwnShip{};
    std::memset(GalaPlanetTable, 0, sizeof GalaPlanetTable);
    std::memset(GalaPlayerTable, 0, sizeof GalaPlayerTable);
    std::memset(TacShipTable, 0, sizeof TacShipTable);
    std::memset(TacTorpTable, 0, sizeof TacTorpTable);
    std::memset(TacLineTable, 0, sizeof TacLineTable);
    std::memset(TacPlanetTable, 0, sizeof TacPlanetTable);
    std::memset(TacExplodTable, 0, sizeof TacExplodTable);
    TacShipCount = TacTorpCount = TacLineCount = TacPlanetCount = TacExplodCount = 0;
    updateNotReceived = 0;
    QuitCount = 0;
    RefitFlag = 0;
}
