// Loading and releasing every picture: the program's own, the ship library's
// and the built-in scouts.
#include "gfx/bitmap.h"

#include <cstdio>

#include "shell/quillbex.h"
#include "text/debug.h"

// Shared by the ship library's pictures and the scouts, which fill only the first entries. The
// loaders overwrite handles without releasing them, so delete one set before loading another.
plat::Bitmap* hbmShip[SHIP_PICTURES];
plat::Bitmap* hbmInsignia[4];
plat::Bitmap* hbmTitleTop;
plat::Bitmap* hbmTitleBottom;
plat::Bitmap* hbmPlanetInfo[8];
plat::Bitmap* hbmTacticalPlanet;
plat::Bitmap* hbmMiniInfo[4];
plat::Bitmap* hbmGalacticPlanet;
plat::Bitmap* hbmAgriPlanet;
plat::Bitmap* hbmMiniArmy;
plat::Bitmap* hbmCloak[8];
plat::Bitmap* hbmTorp[2];
plat::Bitmap* hbmTorpExp[4];
plat::Bitmap* hbmPlasma[2];
plat::Bitmap* hbmPlasmaExp[4];
plat::Bitmap* hbmShipExp[5];
plat::Bitmap* hbmBaseExp[7];
plat::Bitmap* hbmOverlay;
plat::Bitmap* hbmShield;
plat::Bitmap* hbmOn;
plat::Bitmap* hbmUp;
plat::Bitmap* hbmBeam[2];
plat::Bitmap* hbmT;
plat::Bitmap* hbmP;
plat::Bitmap* hbmAlert[3];
plat::Bitmap* hbmInstruction;
plat::Bitmap* hbmEntryBoxes;
plat::Bitmap* hbmCaret;

namespace {

// With UseScout set, ShipBitmap reads entries below SHIP_DIRECTIONS, so the scouts have to cover
// all of those.
constexpr int16_t SCOUT_PICTURES = 16;

// One handle or array of handles of the program's own pictures. Entries are
// named by `format` with the resource number, or by `names` one by one. The
// first `reversed` entries take the resources numbered downwards (the cloak
// masks: entry 0 holds resource 6).
struct PictureSet {
    // Points at the global itself, with & for a single handle, so loading and deleting write
    // straight to the hbm variables.
    plat::Bitmap** handles;
    // Must not exceed the length of the array behind `handles` or of `names`; both loops trust it.
    int16_t count;
    // Needs exactly one %d, filled with an int. Null when `names` is given.
    const char* format;
    // Takes precedence over `format` when not null.
    const char* const* names;
    // For the cloak masks this is 7: entries 0 to 6 take resources 6 down to 0, and entry 7 takes
    // resource 7.
    int16_t reversed;
};

const char* const kTitleTop[] = {"TitleTop"};
const char* const kTitleBottom[] = {"TitleBottom"};
const char* const kTacticalPlanet[] = {"TacticalPlanet"};
const char* const kGalacticPlanet[] = {"GalacticPlanet"};
const char* const kAgriPlanet[] = {"AgriPlanet"};
const char* const kMiniArmy[] = {"MiniArmy"};
const char* const kOverlay[] = {"Overlay"};
const char* const kShield[] = {"BigShield"};
const char* const kOn[] = {"On"};
const char* const kUp[] = {"Up"};
// Entry 0 is the up arrow and entry 1 the down arrow; the order fixes the index in hbmBeam.
const char* const kBeam[] = {"UpArrow", "DownArrow"};
const char* const kT[] = {"T"};
const char* const kP[] = {"P"};
// The order fixes the index in hbmAlert: 0 red, 1 yellow, 2 green.
const char* const kAlert[] = {"RedAlert", "YellowAlert", "GreenAlert"};
const char* const kInstruction[] = {"Instruction"};
const char* const kEntryBoxes[] = {"EntryBoxes"};
const char* const kCaret[] = {"Caret"};

// In the order they are loaded.
const PictureSet kPictures[] = {
    {hbmInsignia, 4, "Insignia%d", nullptr, 0},
    {&hbmTitleTop, 1, nullptr, kTitleTop, 0},
    {&hbmTitleBottom, 1, nullptr, kTitleBottom, 0},
    {hbmPlanetInfo, 8, "PlanetInfo%d", nullptr, 0},
    {&hbmTacticalPlanet, 1, nullptr, kTacticalPlanet, 0},
    {hbmMiniInfo, 4, "MiniInfo%d", nullptr, 0},
    {&hbmGalacticPlanet, 1, nullptr, kGalacticPlanet, 0},
    {&hbmAgriPlanet, 1, nullptr, kAgriPlanet, 0},
    {&hbmMiniArmy, 1, nullptr, kMiniArmy, 0},
    {hbmCloak, 8, "Cloak%d", nullptr, 7},
    {hbmTorp, 2, "Torp%d", nullptr, 0},
    {hbmTorpExp, 4, "TorpExp%d", nullptr, 0},
    {hbmPlasma, 2, "Plasma%d", nullptr, 0},
    {hbmPlasmaExp, 4, "PlasmaExp%d", nullptr, 0},
    {hbmShipExp, 5, "ShipExp%d", nullptr, 0},
    {hbmBaseExp, 7, "BaseExp%d", nullptr, 0},
    {&hbmOverlay, 1, nullptr, kOverlay, 0},
    {&hbmShield, 1, nullptr, kShield, 0},
    {&hbmOn, 1, nullptr, kOn, 0},
    {&hbmUp, 1, nullptr, kUp, 0},
    {hbmBeam, 2, nullptr, kBeam, 0},
    {&hbmT, 1, nullptr, kT, 0},
    {&hbmP, 1, nullptr, kP, 0},
    {hbmAlert, 3, nullptr, kAlert, 0},
    {&hbmInstruction, 1, nullptr, kInstruction, 0},
    {&hbmEntryBoxes, 1, nullptr, kEntryBoxes, 0},
    {&hbmCaret, 1, nullptr, kCaret, 0},
};

// Loads a picture; a missing one is traced as "in <loader>: null bitmap=<name>".
plat::Bitmap* LoadNamed(plat::Module* instance, const char* name, const char* loader) {
    // A failed load is not fatal: the null goes back to the caller, which stores it like any other
    // handle.
    plat::Bitmap* bm = plat::loadBitmap(instance, name);
    if (!bm) DebugMessage("in %s: null bitmap=%s", loader, name);
    return bm;
}

// Builds each entry's resource name and stores the result, null included, over whatever the handle
// held before.
void LoadSet(plat::Module* instance, const PictureSet& set) {
    for (int16_t k = 0; k < set.count; ++k) {
        char name[32];
        if (set.names) {
            std::snprintf(name, sizeof name, "%s", set.names[k]);
        } else {
            // With `reversed` 7, k = 2 gives 7 - 1 - 2 = 4, while k = 7 fails the test and stays
            // 7. With 0, every k stays as it is.
            int n = k < set.reversed ? set.reversed - 1 - k : k;
            std::snprintf(name, sizeof name, set.format, n);
        }
        set.handles[k] = LoadOneBitmap(instance, name);
    }
}

// Clearing each handle keeps later users from drawing with a released bitmap and lets the set be
// loaded again.
void DeleteHandles(plat::Bitmap** handles, int16_t count) {
    for (int16_t k = 0; k < count; ++k) {
        plat::deleteBitmap(handles[k]);
        handles[k] = nullptr;
    }
}

}  // namespace

// Gives null for an image out of range and also for a picture that did not load, so callers have
// to check. With scouts, only the direction counts: image SHIP_DIRECTIONS + 3 yields entry 3,
// whatever the ship.
plat::Bitmap* ShipBitmap(int16_t image) {
    if (image < 0 || image >= SHIP_PICTURES) return nullptr;
    return hbmShip[UseScout ? image % SHIP_DIRECTIONS : image];
}

plat::Bitmap* LoadOneBitmap(plat::Module* instance, const char* name) {
    return LoadNamed(instance, name, "LoadOneBitmap");
}

// Leaves hbmShip alone; the ship pictures have their own loaders below.
void LoadAllBitmaps(plat::Module* instance) {
    for (const PictureSet& set : kPictures) LoadSet(instance, set);
}

void LoadShipBitmaps(plat::Module* library) {
    for (int16_t n = 0; n < SHIP_PICTURES; ++n) {
        char name[16];
        // Numbers are padded to three digits: picture 7 is "SHIP007".
        std::snprintf(name, sizeof name, "SHIP%03d", n);
        // The trace shows "LoadDllBitmaps" as the loader, not this function's name; search for
        // that text in the log.
        hbmShip[n] = LoadNamed(library, name, "LoadDllBitmaps");
    }
}

// Fills only the first SCOUT_PICTURES entries of hbmShip and leaves the rest untouched.
void LoadScoutBitmaps(plat::Module* instance) {
    for (int16_t n = 0; n < SCOUT_PICTURES; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "SCOUT%03d", n);
        hbmShip[n] = LoadNamed(instance, name, "LoadScoutBitmaps");
        // Beeps once per missing scout, in addition to the trace, and goes on with the next.
        if (!hbmShip[n]) plat::messageBeep();
    }
}

// Walks the same table as the loading, so a set added to kPictures is released without further
// code.
void DeleteAllBitmaps() {
    for (const PictureSet& set : kPictures) DeleteHandles(set.handles, set.count);
}

// Covers the whole array, including the entries the scouts use.
void DeleteShipBitmaps() { DeleteHandles(hbmShip, SHIP_PICTURES); }

// Clears only the scouts' entries; it does not release a full set from the ship library.
void DeleteScoutBitmaps() { DeleteHandles(hbmShip, SCOUT_PICTURES); }
