// A busy moment of play on the three views, kept as a picture to look at:
// views_screen.png beside the test binaries.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "platform/png.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

using namespace plat;

namespace viewtest {
namespace {

// Adds nothing to the fixture but gives this suite its own name.
struct Screen : ViewsTest {};

// Appends to each table through its count, so the tables must have been reset first, as SetUp
// does. The counts decide what gets drawn and have to grow with the rows.
void BusyTactical() {
    me.alert = 1;
    TacPlanetTable[TacPlanetCount++] = TacPlanet{90, 80, 0, 7, 0};
    TacPlanetTable[TacPlanetCount++] = TacPlanet{300, 290, 2, 2, 20};
    TacExplodTable[TacExplodCount++] = TacExplod{250, 90, 1, 2};
    TacExplodTable[TacExplodCount++] = TacExplod{320, 180, 3, 7};
    TacExplodTable[TacExplodCount++] = TacExplod{200, 240, 0, 1};
    // A slanting row of six, from (150, 200) to (195, 175), with the third field alternating
    // between 0 and 1.
    for (int16_t i = 0; i < 6; ++i) TacTorpTable[TacTorpCount++] = TacTorp{int16_t(150 + 9 * i), int16_t(200 - 5 * i), int16_t(i % 2), 0};
    TacTorpTable[TacTorpCount++] = TacTorp{230, 150, 1, 1};
    TacTorpTable[TacTorpCount++] = TacTorp{240, 160, 0, 1};
    TacLineTable[TacLineCount++] = TacLine{187, 187, 280, 120, 0};
    // The own ship sits at the middle of the 375-pixel view. Its picture is looked for from (180,
    // 180) in the test below.
    TacShipTable[TacShipCount++] = TacShip{187, 187, 0x40 | 0x20, ShipImage(0, 2, 3), 0};
    TacShipTable[TacShipCount++] = TacShip{280, 120, 0x20, ShipImage(2, 1, 12), 11};
    TacShipTable[TacShipCount++] = TacShip{120, 260, 8 | 3, ShipImage(1, 3, 6), 7};
    TacShipTable[TacShipCount++] = TacShip{60, 300, 8, ShipImage(1, 0, 0), 9};
    TacShipTable[TacShipCount++] = TacShip{330, 330, 0, ShipImage(5, 5, 0) - 96 * 1, 16};
}

void BusyGalactic() {
    // Lays the planets out eight to a row: planet 9 falls in column 1 of row 1, at (45, 65). The
    // low four bits of the index run through the flag combinations, every ten planets share an
    // owner, and the final 1 marks each row for drawing.
    for (int16_t i = 0; i < PLANET_COUNT; ++i)
        GalaPlanetTable[i] = GalaPlanet{int16_t(15 + (i % 8) * 30), int16_t(15 + (i / 8) * 50), int16_t(i & 0xF),
                                        int16_t(i / 10), 1};
    RefreshGalacticPlanets();
    me.slot = 0;
    GalaPlayerTable[0] = GalaPlayer{120, 140, 1, 0};
    GalaPlayerTable[7] = GalaPlayer{60, 90, 1 | 8, 1};
    GalaPlayerTable[11] = GalaPlayer{200, 200, 1, 2};
}

void BusyInfo() {
    // Loads the maxima of the class. With a maximum of zero the panel would leave a gauge's row
    // undrawn.
    GetShipInfo(2);
    me.status[STATUS_SHIELD] = 45;
    me.status[STATUS_DAMAGE] = 12;
    me.status[STATUS_FUEL] = 71;
    me.status[STATUS_WARP] = 6;
    me.status[STATUS_WTEMP] = 7;
    me.status[STATUS_ETEMP] = 2;
    me.alert = 1;
    me.shieldUp = 1;
    me.repair = 0;
    me.tractor = 1;
    me.lock = 1;
    me.beam = 1;
    me.armies = 2;
    me.maxArmies = 4;
    me.armyBoxNumber = 12;
}

TEST_F(Screen, ABusyMomentOfPlay) {
    BusyTactical();
    BusyGalactic();
    BusyInfo();
    // The views are made ready for painting in different ways: EndUpdate for the tactical one, a
    // plain invalidation for the map and a full reset for the panel. A single pump then paints
    // them before the screen is saved.
    EndUpdate();
    invalidate(galactic, nullptr, false);
    ResetInfo();
    pump();
    const std::string path = std::string(QBX_BIN_DIR) + "/views_screen.png";
    ASSERT_TRUE(saveScreenshot(path.c_str()));
    Surface back;
    // The checks read the saved file back instead of the live screen, so they also cover writing
    // and loading the picture.
    ASSERT_TRUE(loadPng(path.c_str(), back));
    // The picture is the screen: the own ship in its race colour, the yellow border.
    const Point ship = clientToScreen(tactical, Point{180, 180});
    const Point border = clientToScreen(tactical, Point{0, 0});
    EXPECT_EQ(back.at(border.x, border.y), Yellow);
    // Collects pixels of the race colour in the 16 by 16 area of the ship. One is enough to pass,
    // so the test does not depend on the exact shape.
    Rect inked;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (back.at(ship.x + x, ship.y + y) == ColorTable[RaceColorTable[0]]) inked = unite(inked, Rect{x, y, x + 1, y + 1});
    EXPECT_FALSE(inked.empty());
}

}  // namespace
}  // namespace viewtest
