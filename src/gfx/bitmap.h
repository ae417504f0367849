// Every picture the client draws, loaded once at start-up.
#pragma once
#include <cstdint>

#include "platform/draw.h"
#include "platform/resource.h"
#include "platform/window.h"

constexpr int16_t SHIP_RACES = 5;
constexpr int16_t SHIP_CLASSES = 6;
constexpr int16_t SHIP_DIRECTIONS = 16;
constexpr int16_t SHIP_PICTURES = SHIP_RACES * SHIP_CLASSES * SHIP_DIRECTIONS;  // 480

extern plat::Bitmap* hbmShip[SHIP_PICTURES];
extern plat::Bitmap* hbmInsignia[4];
extern plat::Bitmap* hbmTitleTop;
extern plat::Bitmap* hbmTitleBottom;
extern plat::Bitmap* hbmPlanetInfo[8];
extern plat::Bitmap* hbmTacticalPlanet;
extern plat::Bitmap* hbmMiniInfo[4];
extern plat::Bitmap* hbmGalacticPlanet;
extern plat::Bitmap* hbmAgriPlanet;
extern plat::Bitmap* hbmMiniArmy;
extern plat::Bitmap* hbmCloak[8];
extern plat::Bitmap* hbmTorp[2];
extern plat::Bitmap* hbmTorpExp[4];
extern plat::Bitmap* hbmPlasma[2];
extern plat::Bitmap* hbmPlasmaExp[4];
extern plat::Bitmap* hbmShipExp[5];
extern plat::Bitmap* hbmBaseExp[7];
extern plat::Bitmap* hbmOverlay;
extern plat::Bitmap* hbmShield;
extern plat::Bitmap* hbmOn;
extern plat::Bitmap* hbmUp;
extern plat::Bitmap* hbmBeam[2];
extern plat::Bitmap* hbmT;
extern plat::Bitmap* hbmP;
extern plat::Bitmap* hbmAlert[3];
extern plat::Bitmap* hbmInstruction;
extern plat::Bitmap* hbmEntryBoxes;
extern plat::Bitmap* hbmCaret;

// The picture index of a ship: race * 96 + class * 16 + direction.
constexpr int16_t ShipImage(int16_t race, int16_t shipClass, int16_t direction) {
    return int16_t(race * SHIP_CLASSES * SHIP_DIRECTIONS + shipClass * SHIP_DIRECTIONS + direction);
}
// The ship picture for an image number, or null when it is out of range or
// missing. With the scout pictures every image uses the scout of its heading.
plat::Bitmap* ShipBitmap(int16_t image);

plat::Bitmap* LoadOneBitmap(plat::Module* instance, const char* name);
void LoadAllBitmaps(plat::Module* instance);
void LoadShipBitmaps(plat::Module* library);
void LoadScoutBitmaps(plat::Module* instance);
void DeleteAllBitmaps();
void DeleteShipBitmaps();
void DeleteScoutBitmaps();
