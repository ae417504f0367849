// The galactic map: the planet layer, player letters and the pacing.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "link/modem.h"
#include "protocol/handle.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "views/galactic.h"

using namespace plat;

namespace viewtest {
namespace {

// Writes straight into the planet and player tables in place of received packets, then paints and
// compares the map with glyphs built from the stored pictures.
struct Galactic : ViewsTest {
    void paint() {
        // The whole view is invalidated without asking for the background to be erased, so what is
        // on the map afterwards is the view's own work.
        invalidate(galactic, nullptr, false);
        pump();
    }
    static void planet(int16_t n, int16_t x, int16_t y, int16_t owner, int16_t flags) {
        // The final 1 is the dirty mark that makes the planet due for drawing. Mind the order: the
        // parameters give owner before flags, the table row holds flags before owner.
        GalaPlanetTable[n] = GalaPlanet{x, y, flags, owner, 1};
        RefreshGalacticPlanets();
    }
    static void player(int16_t slot, int16_t x, int16_t y, int16_t race, int16_t status) {
        // No refresh is needed here, as a later paint picks the player up. Status comes before
        // race in the table row, the reverse of the parameters.
        GalaPlayerTable[slot] = GalaPlayer{x, y, status, race};
    }
    // Two lookups: the race gives a colour index, and that index gives the colour. It suits races
    // inside the table; tests of unknown races name the expected colour themselves.
    Color race(int16_t r) { return ColorTable[RaceColorTable[r]]; }
    static bool ink(const Bitmap* bm, int x, int y) {
        // Outside the bitmap counts as no ink, so callers may probe past its edges. Inside, a zero
        // pixel is ink.
        return x >= 0 && y >= 0 && x < bm->surface.width && y < bm->surface.height && !bm->surface.at(x, y);
    }
    // The planet glyph at (x, y): body, resource marks OR-ed on it, army area replaced.
    ::testing::AssertionResult showsPlanet(int x, int y, int16_t flags, Color c, bool marks) {
        const bool agri = flags & 8;
        const Bitmap* body = agri ? hbmAgriPlanet : hbmGalacticPlanet;
        // Flag 8 selects the larger body: 13 pixels starting 6 before the centre, instead of 11
        // starting 5 before it. The scan below runs past both sizes, so stray pixels around the
        // glyph fail as well.
        const int bodyAt = agri ? 6 : 5, bodySize = agri ? 13 : 11;
        for (int dy = -7; dy <= 11; ++dy)
            for (int dx = -7; dx <= 8; ++dx) {
                bool on = dx >= -bodyAt && dx < bodySize - bodyAt && dy >= -bodyAt && dy < bodySize - bodyAt &&
                          ink(body, dx + bodyAt, dy + bodyAt);
                if (marks) {
                    // Halving drops the army bit and leaves the picture index: flags 7 give 3,
                    // flags 4 give 2 and flags 1 give 0.
                    on = on || (dx >= -5 && dx < 6 && dy >= -5 && dy < 6 && ink(hbmMiniInfo[(flags & 7) / 2], dx + 5, dy + 5));
                    // This 3 by 6 area replaces what lies under it, so without the army bit it is
                    // blank even where the larger body has ink.
                    if (dx >= 5 && dx < 8 && dy >= 5 && dy < 11) on = (flags & 1) && ink(hbmMiniArmy, dx - 5, dy - 5);
                }
                if (at(galactic, x + dx, y + dy) != (on ? c : Black))
                    return ::testing::AssertionFailure() << "at offset (" << dx << ", " << dy << ")";
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Galactic, IsBlackAfterInitBeforeAnyPacket) {
    RefreshGalactic();
    paint();
    EXPECT_TRUE(allOf(galactic, Rect{0, 0, 251, 251}, Black));
}

TEST_F(Galactic, APlanetShowsItsCircleAndWithTheFlagItsMarks) {
    struct Case { int16_t flags; } cases[] = {{0}, {1}, {2}, {4}, {7}, {8}, {8 | 6}, {8 | 1}};
    for (uint8_t marks : {1, 0}) {
        options.galacticFlags[2] = marks;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "flags " << c.flags << " marks " << int(marks));
            // Clears the layer between cases. Otherwise an army mark from the previous case could
            // remain beside the circle.
            EraseAllPlanets();
            planet(0, 60, 80, 2, c.flags);
            paint();
            EXPECT_TRUE(showsPlanet(60, 80, c.flags, race(2), marks));
        }
    }
}

TEST_F(Galactic, APlanetThatLosesItsArmiesLosesTheirMark) {
    planet(0, 60, 80, 1, 8 | 1);
    paint();
    ASSERT_TRUE(showsPlanet(60, 80, 8 | 1, race(1), true));
    // Same planet and place, now without flag 1. No erase is requested, so the mark goes because
    // redrawing the planet overwrites its area.
    planet(0, 60, 80, 1, 8);
    paint();
    EXPECT_TRUE(showsPlanet(60, 80, 8, race(1), true));
}

TEST_F(Galactic, OnlyMarkedPlanetsAreRedrawn) {
    planet(0, 60, 60, 0, 0);
    planet(1, 120, 60, 1, 0);
    paint();
    // Planet 0 changes owner without being marked; planet 1 is marked.
    GalaPlanetTable[0].owner = 2;
    // The refresh inside planet() sees both changed rows, but only row 1 carries the mark, so
    // planet 0 must still show the colour of race 0.
    planet(1, 120, 60, 3, 0);
    paint();
    EXPECT_TRUE(showsPlanet(60, 60, 0, race(0), true));
    EXPECT_TRUE(showsPlanet(120, 60, 0, race(3), true));
    // Without a mark, a refresh changes nothing.
    GalaPlanetTable[1].owner = 2;
    RefreshGalactic();
    paint();
    EXPECT_TRUE(showsPlanet(120, 60, 0, race(3), true));
}

TEST_F(Galactic, APlanetWithoutAKnownPositionKeepsItsMark) {
    planet(2, 255, 40, 1, 0);
    paint();
    EXPECT_EQ(GalaPlanetTable[2].dirty, 1);
    EXPECT_TRUE(allOf(galactic, Rect{0, 0, 251, 251}, Black));
    // Just short of unknown, off the map but for the left of its circle.
    planet(2, 254, 40, 1, 0);
    paint();
    EXPECT_EQ(GalaPlanetTable[2].dirty, 0);
    EXPECT_FALSE(boundsOf(galactic, Rect{240, 30, 251, 51}, race(1)).empty());
}

TEST_F(Galactic, AFullPlanetPacketErasesTheLayerAndRedrawsEveryKnownPlanet) {
    // In the corner, so that its circle touches the map's first row. (The
    // first column lies under the tactical view's right edge.)
    planet(0, 4, 4, 0, 0);
    paint();
    ASSERT_FALSE(boundsOf(galactic, Rect{0, 0, 11, 1}, race(0)).empty());
    GalaPlanetTable[0].x = 200;
    GalaPlanetTable[0].y = 60;
    GalaPlanetTable[5] = GalaPlanet{100, 200, 0, 1, 0};
    EraseAllPlanets();
    RefreshGalacticPlanets();
    for (const GalaPlanet& p : GalaPlanetTable) EXPECT_EQ(p.dirty, 1);
    paint();
    EXPECT_TRUE(allOf(galactic, Rect{0, 0, 20, 20}, Black));
    EXPECT_TRUE(showsPlanet(200, 60, 0, race(0), true));
    EXPECT_TRUE(showsPlanet(100, 200, 0, race(1), true));
    EXPECT_EQ(GalaPlanetTable[6].dirty, 1);  // still at an unknown position
}

// The full planet packet adds its flag bits to those the table holds, so a
// new game's first one shows only the marks it carries.
TEST_F(Galactic, TheFirstFullPlanetPacketShowsOnlyTheMarksItCarries) {
    packet[0] = 3 * PLANET_COUNT;
    for (int i = 0; i < PLANET_COUNT; ++i) {
        const int x = 15 + (i % 8) * 30, y = 15 + (i / 8) * 50, flags = i % 2 ? 0 : 4, owner = 2;
        uint8_t* r = packet + 1 + 3 * i;
        r[0] = uint8_t(x >> 1);
        r[1] = uint8_t((x & 1) << 7 | y >> 2);
        r[2] = uint8_t((y & 3) << 6 | flags << 3 | owner);
    }
    HandleGplanet();
    paint();
    for (int i = 0; i < PLANET_COUNT; ++i)
        EXPECT_TRUE(showsPlanet(15 + (i % 8) * 30, 15 + (i / 8) * 50, i % 2 ? 0 : 4, race(2), true)) << i;
}

TEST_F(Galactic, ResourceIconsVanishWithTheFlagButTheArmyMarkStays) {
    planet(0, 60, 60, 3, 7);
    paint();
    options.galacticFlags[2] = 0;
    planet(0, 60, 60, 3, 7);
    paint();
    // The army mark lies mostly outside the circle, which is all that is redrawn.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x) {
            // The circle covers 55 to 65 in both directions, so pixel (65, 65) belongs to it as
            // well as to the mark and is left out.
            if (x == 0 && y == 0) continue;
            ASSERT_EQ(at(galactic, 65 + x, 65 + y), ink(hbmMiniArmy, x, y) ? race(3) : Black) << x << "," << y;
        }
    EXPECT_TRUE(showsPicture(galactic, 55, 55, hbmGalacticPlanet, 11, 11, race(3), Black));
}

TEST_F(Galactic, PlayersAreBoldLettersAndCloakedOnesQuestionMarks) {
    // Entry 5 is the colour of a cloaked player's letter. Cyan sets it apart from the race colours
    // expected here.
    RaceColorTable[5] = CYAN;
    // Makes slot 3 the own ship, which is why its question mark is checked as bold and in its race
    // colour further down.
    me.slot = 3;
    player(3, 100, 150, 0, 1);
    player(5, 40, 150, 2, 1);
    player(7, 160, 150, 2, 1 | 8);
    player(12, 220, 150, 1, 0);  // not in the game
    paint();
    // The letter's cell starts 3 left of and 5 above the player, so (100, 150) is checked at (97,
    // 145). Status 1 means in the game, and 8 adds the cloak.
    EXPECT_TRUE(showsLetter(galactic, 97, 145, hfnt6x10, '3', race(0), true));
    EXPECT_TRUE(showsLetter(galactic, 37, 145, hfnt6x10, '5', race(2), true));
    EXPECT_TRUE(showsLetter(galactic, 157, 145, hfnt6x10, '?', Cyan, false));
    EXPECT_TRUE(allOf(galactic, Rect{200, 130, 240, 170}, Black));

    // The own ship cloaked: a bold "?" in its race colour. A player who left is gone.
    player(3, 100, 150, 0, 1 | 8);
    player(5, 40, 150, 2, 0);
    paint();
    EXPECT_TRUE(showsLetter(galactic, 97, 145, hfnt6x10, '?', race(0), true));
    EXPECT_TRUE(allOf(galactic, Rect{20, 130, 60, 170}, Black));
}

TEST_F(Galactic, LettersNeverLandOnThePlanetLayer) {
    planet(0, 60, 60, 0, 0);
    // The letter at (63, 65) overlaps the circle, which reaches 65 in both directions. When the
    // player leaves, the planet must show through undamaged, with no new mark set.
    player(4, 63, 65, 1, 1);
    paint();
    player(4, 63, 65, 1, 0);
    paint();
    EXPECT_TRUE(showsPlanet(60, 60, 0, race(0), true));
}

TEST_F(Galactic, UnknownRacesTakeTheUnknownColour) {
    RaceColorTable[5] = MAGENTA;
    // Owner 6 and race -2 lie on either side of the known races, and both take entry 5.
    planet(0, 60, 60, 6, 0);
    player(1, 150, 150, -2, 1);
    paint();
    EXPECT_TRUE(showsPlanet(60, 60, 0, Magenta, true));
    EXPECT_TRUE(showsLetter(galactic, 147, 145, hfnt6x10, '1', Magenta, true));
}

TEST_F(Galactic, RepaintsEveryFiveHundredMilliseconds) {
    startPacing(UpdateGalactic);
    // Just short of the interval; the next 10 milliseconds complete the 500.
    advance(490);
    EXPECT_EQ(paints(galactic), 0);
    advance(10);
    EXPECT_EQ(paints(galactic), 1);
    // New data shows at the next paced paint, not before.
    player(0, 100, 100, 0, 1);
    // 300 milliseconds after the first paint the new player is still unseen; another 200 complete
    // the second interval.
    advance(300);
    EXPECT_TRUE(allOf(galactic, Rect{90, 90, 110, 110}, Black));
    advance(200);
    EXPECT_EQ(paints(galactic), 2);
    EXPECT_FALSE(allOf(galactic, Rect{90, 90, 110, 110}, Black));
    advance(100);
    // The reset restarts the count. Without it, the 100 milliseconds before and the 490 after
    // would add up to 590 and cause a third paint.
    ResetGalactic();
    advance(490);
    EXPECT_EQ(paints(galactic), 2);
}

// To the millisecond, past the timer's granularity: from a paint and from
// ResetGalactic.
TEST_F(Galactic, TheIntervalCountsFromZero) {
    auto paintsAfter = [&](uint32_t ms) {
        UpdateGalactic(ms);
        pump();
        return paints(galactic);
    };
    EXPECT_EQ(paintsAfter(499), 0);
    EXPECT_EQ(paintsAfter(1), 1);
    EXPECT_EQ(paintsAfter(499), 1);
    EXPECT_EQ(paintsAfter(1), 2);
    UpdateGalactic(300);
    ResetGalactic();
    EXPECT_EQ(paintsAfter(499), 2);
    EXPECT_EQ(paintsAfter(1), 3);
}

}  // namespace
}  // namespace viewtest
