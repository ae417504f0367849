// The client's picture of the game and the constant game tables.
//
// Written by the packet handlers, read directly by the views, the message
// window, the entry window and the keyboard handling. Fields are signed
// 16-bit unless noted.
#pragma once
#include <cstdint>

enum : int16_t {
    RACE_COUNT = 4,          // races a player may join
    RACE_LABEL_COUNT = 6,    // "FRKOI?"
    SHIP_CLASS_COUNT = 7,    // SC DD CA BB AS SB GA
    RANK_COUNT = 9,
    PLANET_COUNT = 40,
    PLAYER_COUNT = 20,       // slots 0..19
    SHIP_ID_COUNT = 24,      // "0123456789abcdefghijklmn"
    STATUS_COUNT = 6,
    NO_SHIP_CLASS = -1,      // me.shipClass before the first own-ship record
};

// Capacities of the tactical tables; records beyond them are dropped.
enum : int16_t {
    TAC_SHIP_MAX = 20,
    TAC_TORP_MAX = 180,
    TAC_LINE_MAX = 24,
    TAC_PLANET_MAX = 40,
    TAC_EXPLOD_MAX = 200,
};

// Bits of updateNotReceived.
enum : int16_t {
    UPD_LINES = 1,
    UPD_EXPLODS = 2,
    UPD_PLANETS = 4,
    UPD_TORPS = 8,
    UPD_SHIPS = 16,
    UPD_ALL = 31,
};

// Indices of me.status and me.maxStatus.
enum : int16_t { STATUS_SHIELD = 0, STATUS_DAMAGE = 1, STATUS_FUEL = 2, STATUS_WARP = 3, STATUS_WTEMP = 4, STATUS_ETEMP = 5 };

struct GameInfo {
    int16_t raceCount[RACE_COUNT];
    int16_t openRaces;  // bit i set: race i may be joined
};

struct OwnShip {
    uint16_t maxStatus[STATUS_COUNT];
    int16_t status[STATUS_COUNT];
    int16_t alert;      // 0 red, 1 yellow, 2 green
    int16_t repair;
    int16_t shieldUp;
    int16_t cloaked;
    int16_t beam;       // 0, 1 pick a beam arrow; 2, 3 none
    int16_t armies;
    int16_t maxArmies;
    int16_t tractor;
    int16_t lock;
    int16_t armyBoxNumber;
    int16_t slot;
    int16_t shipClass = NO_SHIP_CLASS;  // until the first uncloaked own-ship record
};

struct GalaPlanet {
    int16_t x, y;   // x >= 255: not drawn
    int16_t flags;  // bit 0 army, bits 1..2 info picture, bit 3 agricultural
    int16_t owner;
    int16_t dirty;
};

struct GalaPlayer {
    int16_t x, y;
    int16_t status;  // 0 out of the game; bit 0 drawn; bit 3 cloaked
    int16_t race;
};

struct TacShip {
    int16_t x, y;
    int16_t flags;  // bits 0..2 cloak phase, 8 cloaked, 32 shield shown, 64 own ship
    int16_t image;  // race * 96 + class * 16 + heading
    int16_t slot;
};

struct TacTorp {
    int16_t x, y;
    int16_t enemy;
    int16_t plasma;
};

struct TacLine {
    int16_t x1, y1, x2, y2;
    int16_t race;
};

struct TacPlanet {
    int16_t x, y;
    int16_t owner;
    int16_t info;
    int16_t planet;
};

struct TacExplod {
    int16_t x, y;
    int16_t kind;   // 0 torpedo, 1 ship, 2 plasma torpedo, 3 base
    int16_t frame;
};

extern GameInfo game;
extern OwnShip me;
extern GalaPlanet GalaPlanetTable[PLANET_COUNT];
extern GalaPlayer GalaPlayerTable[PLAYER_COUNT];

extern TacShip TacShipTable[TAC_SHIP_MAX];
extern TacTorp TacTorpTable[TAC_TORP_MAX];
extern TacLine TacLineTable[TAC_LINE_MAX];
extern TacPlanet TacPlanetTable[TAC_PLANET_MAX];
extern TacExplod TacExplodTable[TAC_EXPLOD_MAX];
extern int16_t TacShipCount;
extern int16_t TacTorpCount;
extern int16_t TacLineCount;
extern int16_t TacPlanetCount;
extern int16_t TacExplodCount;

extern int16_t updateNotReceived;
extern int16_t QuitCount;
extern int16_t RefitFlag;

extern const uint16_t ShipInfoTable[SHIP_CLASS_COUNT][STATUS_COUNT];
extern const char ShipIdLabel[SHIP_ID_COUNT + 1];
extern const char RaceLabel[RACE_LABEL_COUNT + 1];
extern const char* const ShipClassLabel[SHIP_CLASS_COUNT];
extern const char* const RankNameTable[RANK_COUNT];
extern const char* const PlanetNameTable[PLANET_COUNT];

// Bounds-checked label lookups: "?" (or '?') for an index without a label.
char ShipIdLetter(int16_t slot);
char RaceLetter(int16_t race);
const char* ShipClassName(int16_t shipClass);
const char* RankName(int16_t rank);
const char* PlanetName(int16_t planet);
// The race letter of the player's own slot ('?' while the slot is unknown).
char OwnRaceLetter();

// Every table and record back to its value at program start (tests).
void ResetGameData();
