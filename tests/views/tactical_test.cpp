// The tactical view: frames composed at the End packet, the pacing, and the
// view as an input surface.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "shell/timer.h"
#include "support/trace.h"
#include "views/tactical.h"

using namespace plat;

namespace viewtest {
namespace {

// The fixture fills the same global tables the view draws from. Drawing a frame leaves their
// entries in place, so a test that wants a different picture sets the count back to 0, and one
// that only changes an option calls frame() again.
struct Tactical : ViewsTest {
    void SetUp() override {
        ViewsTest::SetUp();
        // Alert 2 makes the border green, and it is also the colour of the own ship's cloak ring
        // until a test changes it.
        me.alert = 2;
    }
    // EndUpdate() composes the frame from the tables, and pump() then lets the pending paint run.
    // Without the pump the checks would still see the earlier picture.
    void frame() {
        EndUpdate();
        pump();
    }
    // The position is the ship's centre: the 16 by 16 picture starts 7 pixels left of and above
    // it, so (100, 120) puts its corner at (93, 113). Nothing here checks the table's capacity, so
    // a test must stay within TAC_SHIP_MAX.
    static void ship(int16_t x, int16_t y, int16_t flags, int16_t image, int16_t slot) {
        TacShipTable[TacShipCount++] = TacShip{x, y, flags, image, slot};
    }
    // `enemy` is 1 or 0 and picks both the picture and the colour; `plasma` switches to the plasma
    // pictures.
    static void torp(int16_t x, int16_t y, int16_t enemy, int16_t plasma) {
        TacTorpTable[TacTorpCount++] = TacTorp{x, y, enemy, plasma};
    }
    // The kinds are 0 for a torpedo, 1 for a ship, 2 for a plasma and 3 for a base, each with its
    // own run of frames.
    static void explosion(int16_t x, int16_t y, int16_t kind, int16_t frame) {
        TacExplodTable[TacExplodCount++] = TacExplod{x, y, kind, frame};
    }
    // Goes through both tables at the time of the check, so a test that changes RaceColorTable
    // gets the changed colour.
    Color race(int16_t r) { return ColorTable[RaceColorTable[r]]; }
};

// The first argument is the race, which is why the checks on this picture expect race(2).
constexpr int16_t kKlingonDestroyerRight = ShipImage(2, 1, 4);
// A picture with ink in its last row and column.
constexpr int16_t kFederationBattleshipAtAnEdge = ShipImage(0, 3, 14);

TEST_F(Tactical, IsBlackUntilTheFirstFrame) {
    // Forces a paint with no EndUpdate() before it: not even the border may show. Rectangles leave
    // out their right and bottom edges, so 375 covers pixels 0 to 374.
    invalidate(tactical, nullptr, false);
    pump();
    EXPECT_TRUE(allOf(tactical, Rect{0, 0, 375, 375}, Black));
}

TEST_F(Tactical, AnEmptyFrameShowsOnlyTheDottedBorderInTheAlertColour) {
    // Alerts 3 and -1 lie on either side of the known values 0 to 2 and fall back to light grey.
    struct Case { int16_t alert; Color color; } cases[] = {{0, Red}, {1, Yellow}, {2, Green}, {3, LightGrey}, {-1, LightGrey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        // A frame before with lines along the edges, which the new one clears.
        for (TacLine l : {TacLine{0, 0, 375, 0, 0}, TacLine{0, 374, 375, 374, 0}, TacLine{0, 0, 0, 375, 0},
                          TacLine{374, 0, 374, 375, 0}})
            TacLineTable[TacLineCount++] = l;
        frame();
        TacLineCount = 0;
        me.alert = c.alert;
        frame();
        // Dotted: every other pixel along each edge, all four corners on.
        for (int i = 0; i < 375; ++i) {
            // Even offsets are lit. The last offset, 374, is even too, which is what makes all the
            // corners come out on.
            const Color want = i % 2 ? Black : c.color;
            for (Point p : {Point{i, 0}, Point{i, 374}, Point{0, i}, Point{374, i}})
                ASSERT_EQ(at(tactical, p.x, p.y), want) << p.x << "," << p.y;
        }
        EXPECT_TRUE(allOf(tactical, Rect{1, 1, 374, 374}, Black));
    }
}

TEST_F(Tactical, AShipIsItsPictureInTheRaceColourWithItsLetterAboveRight) {
    ship(100, 120, 0, kKlingonDestroyerRight, 11);
    frame();
    const Color klingon = race(2);
    EXPECT_TRUE(showsPicture(tactical, 93, 113, hbmShip[kKlingonDestroyerRight], 16, 16, klingon, Black));
    // The letter starts 9 pixels right of the centre and 17 above it: (100, 120) gives (109, 103).
    // Slot 11 is shown as "b".
    EXPECT_TRUE(showsText(tactical, 109, 103, hfntSmall7, "b", klingon, Black));
    // The letter alone.
    EXPECT_LE(boundsOf(tactical, Rect{109, 100, 140, 115}, klingon).right, 109 + textSize(hfntSmall7, "b").cx);
    // A second paint without a new frame shows the same.
    invalidate(tactical, nullptr, false);
    pump();
    EXPECT_TRUE(showsPicture(tactical, 93, 113, hbmShip[kKlingonDestroyerRight], 16, 16, klingon, Black));
}

TEST_F(Tactical, AShipIsItsWholePictureInTheColourOfItsPicturesRace) {
    // Each race has 96 pictures, so the race is the image number divided by 96: 95 is the last of
    // race 0, 96 the first of race 1, and 479 the last of race 4.
    struct Case { int16_t image, race; } cases[] = {{0, 0}, {kFederationBattleshipAtAnEdge, 0}, {95, 0}, {96, 1}, {479, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        TacShipCount = 0;
        ship(100, 120, 0, c.image, 1);
        frame();
        EXPECT_TRUE(showsPicture(tactical, 93, 113, hbmShip[c.image], 16, 16, race(c.race), Black));
    }
}

TEST_F(Tactical, AShieldIsAWhiteRingUnderTheShip) {
    // Flag 0x20 is the raised shield.
    ship(200, 200, 0x20, kKlingonDestroyerRight, 3);
    frame();
    const Bitmap* shield = hbmShield;
    const Bitmap* picture = hbmShip[kKlingonDestroyerRight];
    int white = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            // Shield at (192, 193), ship at (193, 193): the ship one pixel to the right.
            const bool shieldInk = !shield->surface.at(x, y);
            const bool shipInk = x >= 1 && x - 1 < 16 && y < 16 && !picture->surface.at(x - 1, y);
            // White is expected wherever the shield has ink; the ship's colour counts only in the
            // pixels the ring leaves free.
            const Color want = shieldInk ? White : shipInk ? race(2) : Black;
            ASSERT_EQ(at(tactical, 192 + x, 193 + y), want) << x << "," << y;
            white += shieldInk;
        }
    // An empty shield bitmap would satisfy the loop above, so this makes sure that a ring was
    // really there.
    EXPECT_GT(white, 20);

    // Flag 4 turns shields off. The ship entry still has 0x20 set, so only the option can remove
    // the ring. Column 192 is left of the ship's picture and could be lit by the shield alone.
    options.tacticalFlags[4] = 0;
    frame();
    EXPECT_TRUE(showsPicture(tactical, 193, 193, picture, 16, 16, race(2), Black));
    EXPECT_EQ(at(tactical, 192, 201), Black);
}

TEST_F(Tactical, ACloakingShipShowsOnlyWhatItsPhaseMaskKeeps) {
    const Bitmap* picture = hbmShip[kFederationBattleshipAtAnEdge];
    int previous = -1;
    for (int16_t phase = 1; phase <= 6; ++phase) {
        SCOPED_TRACE(phase);
        TacShipCount = 0;
        // Bit 8 marks cloaking and the low three bits hold the phase, so phase 3 gives 8 + 0x20 +
        // 3 = 0x2B. The shield bit is set on purpose, to show that cloaking suppresses the ring.
        ship(100, 100, int16_t(8 | 0x20 | phase), kFederationBattleshipAtAnEdge, 5);
        frame();
        int shown = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // A pixel survives only where both the picture and the phase's mask have ink.
                const bool kept = !picture->surface.at(x, y) && !hbmCloak[phase]->surface.at(x, y);
                ASSERT_EQ(at(tactical, 93 + x, 93 + y), kept ? race(0) : Black) << x << "," << y;
                shown += kept;
            }
        // Later phases show more of the ship; no shield, no letter.
        EXPECT_GE(shown, previous);
        previous = shown;
        // The letter would start at (109, 83), inside this strip. The strip also takes in the
        // picture's rows 93 and 94, so those must be blank as well.
        EXPECT_TRUE(boundsOf(tactical, Rect{80, 75, 130, 95}, race(0)).empty());
        EXPECT_TRUE(boundsOf(tactical, Rect{85, 85, 115, 115}, White).empty());
    }
}

TEST_F(Tactical, AFullyCloakedShipIsTheDotRing) {
    // Own ship in the alert colour; anyone else's in light grey.
    struct Case { int16_t flags; int16_t alert; Color color; } cases[] = {
        {8 | 0x40, 0, Red}, {8 | 0x40, 1, Yellow}, {8, 2, LightGrey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TacShipCount = 0;
        me.alert = c.alert;
        ship(150, 60, c.flags, kKlingonDestroyerRight, 2);
        frame();
        EXPECT_TRUE(showsPicture(tactical, 143, 53, hbmCloak[7], 15, 15, c.color, Black));
    }
}

TEST_F(Tactical, APlasmaTorpedoIsItsDiamondInAWhiteSquare) {
    // Flag 5 draws ordinary torpedoes as single points; it is off here so that the last torpedo
    // shows its picture.
    options.tacticalFlags[5] = 0;
    EnemyTorpColor = RED;
    FriendlyTorpColor = CYAN;
    torp(50, 50, 1, 1);
    torp(70, 50, 0, 1);
    // A torpedo after them shows the background colour is black again.
    torp(90, 50, 0, 0);
    frame();
    // The 5 by 5 plasma starts 2 pixels before its position (50 to 48), the 3 by 3 torpedo 1 pixel
    // before (90 to 89).
    EXPECT_TRUE(showsPicture(tactical, 48, 48, hbmPlasma[1], 5, 5, Red, White));
    EXPECT_TRUE(showsPicture(tactical, 68, 48, hbmPlasma[0], 5, 5, Cyan, White));
    EXPECT_TRUE(showsPicture(tactical, 89, 49, hbmTorp[0], 3, 3, Cyan, Black));
}

TEST_F(Tactical, WithTheSinglePointFlagTorpedoesAreTwoByTwoButPlasmasStay) {
    ASSERT_EQ(options.tacticalFlags[5], 1);  // the default
    EnemyTorpColor = YELLOW;
    torp(30, 40, 1, 0);
    torp(60, 40, 1, 1);
    frame();
    EXPECT_EQ(boundsOf(tactical, Rect{20, 30, 45, 55}, Yellow).left, 30);
    EXPECT_TRUE(allOf(tactical, Rect{30, 40, 32, 42}, Yellow));
    // The bounding box shows that nothing beyond the four pixels is lit. The point starts at the
    // torpedo's position itself, covering 30 to 31 by 40 to 41, with no centring offset.
    Rect box = boundsOf(tactical, Rect{20, 30, 45, 55}, Yellow);
    EXPECT_EQ(box.width(), 2);
    EXPECT_EQ(box.height(), 2);
    EXPECT_TRUE(showsPicture(tactical, 58, 38, hbmPlasma[1], 5, 5, Yellow, White));

    options.tacticalFlags[5] = 0;
    frame();
    EXPECT_TRUE(showsPicture(tactical, 29, 39, hbmTorp[1], 3, 3, Yellow, Black));
}

TEST_F(Tactical, ExplosionsPickTheirFramesAndDrawNothingOutsideThem) {
    ExplosionColor = MAGENTA;
    // Base frames run from 5 to 11 and use pictures 0 to 6, the frame less 5. The 32 by 32
    // pictures start 16 pixels before the position, so 100 becomes 84.
    explosion(100, 100, 3, 5);
    explosion(200, 100, 3, 11);
    explosion(300, 100, 1, 4);
    explosion(100, 200, 0, 3);
    explosion(200, 200, 2, 0);
    explosion(300, 200, 2, 3);
    frame();
    EXPECT_TRUE(showsPicture(tactical, 84, 84, hbmBaseExp[0], 32, 32, Magenta, Black));
    EXPECT_TRUE(showsPicture(tactical, 184, 84, hbmBaseExp[6], 32, 32, Magenta, Black));
    EXPECT_TRUE(showsPicture(tactical, 284, 84, hbmShipExp[4], 32, 32, Magenta, Black));
    EXPECT_TRUE(showsPicture(tactical, 99, 199, hbmTorpExp[3], 3, 3, Magenta, Black));
    EXPECT_TRUE(showsPicture(tactical, 198, 198, hbmPlasmaExp[0], 5, 5, Magenta, Black));
    EXPECT_TRUE(showsPicture(tactical, 298, 198, hbmPlasmaExp[3], 5, 5, Magenta, Black));

    // Frames and kinds without a picture.
    TacExplodCount = 0;
    // These sit just outside the valid ranges: base frames 4 and 12 around 5 to 11, ship frame 5
    // after 4, a negative torpedo frame, and kinds 4 and -1 around 0 to 3.
    for (TacExplod e : {TacExplod{100, 100, 3, 4}, TacExplod{100, 100, 3, 12}, TacExplod{100, 100, 1, 5},
                        TacExplod{100, 100, 0, -1}, TacExplod{100, 100, 4, 0}, TacExplod{100, 100, -1, 0}})
        TacExplodTable[TacExplodCount++] = e;
    frame();
    EXPECT_TRUE(allOf(tactical, Rect{1, 1, 374, 374}, Black));
}

TEST_F(Tactical, APhaserLineIsSolidInItsRaceColourWithoutItsEndPoint) {
    // A line from 10 to 100 lights pixels 10 to 99. The second line checks the same rule
    // vertically.
    TacLineTable[TacLineCount++] = TacLine{10, 200, 100, 200, 1};
    TacLineTable[TacLineCount++] = TacLine{10, 250, 10, 300, 3};
    frame();
    EXPECT_TRUE(allOf(tactical, Rect{10, 200, 100, 201}, race(1)));
    EXPECT_EQ(at(tactical, 100, 200), Black);
    EXPECT_TRUE(allOf(tactical, Rect{10, 250, 11, 300}, race(3)));
    EXPECT_EQ(at(tactical, 10, 300), Black);
    // An entry past the count is left from an earlier update: not drawn.
    TacLineCount = 1;
    frame();
    EXPECT_TRUE(allOf(tactical, Rect{10, 200, 100, 201}, race(1)));
    EXPECT_TRUE(allOf(tactical, Rect{10, 250, 11, 300}, Black));
}

TEST_F(Tactical, APlanetShowsItsCircleResourcesAndName) {
    // The fields after the position are the owner, the resources and the planet number. Planet 0
    // owned by race 3 reads "Ear-O"; planet 17 owned by race 0 reads "Sir-F".
    TacPlanetTable[TacPlanetCount++] = TacPlanet{200, 150, 3, 0, 0};
    TacPlanetTable[TacPlanetCount++] = TacPlanet{100, 300, 0, 7, 17};
    frame();
    const Color orion = race(3), federation = race(0);
    // The 25 by 25 circle starts 12 pixels before the centre, and the name 11 left of and 20 below
    // it: (200, 150) gives (188, 138) and (189, 170).
    EXPECT_TRUE(showsPicture(tactical, 188, 138, hbmTacticalPlanet, 25, 25, orion, Black));
    EXPECT_TRUE(showsText(tactical, 189, 170, hfntSmall7, "Ear-O", orion, Black));
    // The resource icons are OR-ed in magenta over the circle.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            // The circle's corner is at (88, 288) and the icons' at (93, 292), so icon pixel (x,
            // y) lies over circle pixel (x + 5, y + 4).
            const bool icon = !hbmPlanetInfo[7]->surface.at(x, y);
            const bool circle = !hbmTacticalPlanet->surface.at(x + 5, y + 4);
            const Color want = icon ? (circle ? (Magenta | federation) : Magenta) : circle ? federation : Black;
            ASSERT_EQ(at(tactical, 93 + x, 292 + y), want) << x << "," << y;
        }
    EXPECT_TRUE(showsText(tactical, 89, 320, hfntSmall7, "Sir-F", federation, Black));

    // Each flag governs its own part: 2 the name, 3 the resources.
    struct Case { uint8_t names, resources; } cases[] = {{0, 0}, {1, 0}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.names) << int(c.resources));
        options.tacticalFlags[2] = c.names;
        options.tacticalFlags[3] = c.resources;
        frame();
        EXPECT_EQ(boundsOf(tactical, Rect{80, 315, 130, 340}, federation).empty(), !c.names);
        EXPECT_EQ(boundsOf(tactical, Rect{80, 280, 120, 320}, Magenta).empty(), !c.resources);
    }
    options.tacticalFlags[3] = 0;
    frame();
    // With the resources off, the circle must be whole again, with no hole where the icons were.
    EXPECT_TRUE(showsPicture(tactical, 88, 288, hbmTacticalPlanet, 25, 25, federation, Black));
}

TEST_F(Tactical, ValuesWithoutATableEntryDrawTheirFallback) {
    // Entry 5 is the colour for unknown races. Blue sets it apart from the other colours checked
    // here.
    RaceColorTable[5] = BLUE;
    options.tacticalFlags[5] = 0;
    TacPlanetTable[TacPlanetCount++] = TacPlanet{200, 150, 9, 99, 77};
    // The owner and planet are valid here, so only the resource value 8, one past the last
    // picture, is put to the test.
    TacPlanetTable[TacPlanetCount++] = TacPlanet{300, 150, 0, 8, 0};
    // Image 480 is one past the last picture, 479, and slot 24 is past the last letter; the next
    // ship takes both below zero.
    ship(100, 100, 0, 480, 24);
    ship(300, 300, 0, -1, -5);
    TacLineTable[TacLineCount++] = TacLine{10, 10, 50, 10, 6};
    torp(40, 300, 2, 0);
    frame();
    // Unknown owner and planet: the unknown colour and "?" labels; no resource picture.
    EXPECT_TRUE(showsPicture(tactical, 188, 138, hbmTacticalPlanet, 25, 25, Blue, Black));
    EXPECT_TRUE(showsText(tactical, 189, 170, hfntSmall7, "?-?", Blue, Black));
    EXPECT_TRUE(boundsOf(tactical, Rect{180, 130, 220, 170}, Magenta).empty());
    EXPECT_TRUE(boundsOf(tactical, Rect{280, 130, 320, 170}, Magenta).empty());
    // No ship picture, a "?" letter.
    EXPECT_TRUE(allOf(tactical, Rect{93, 93, 109, 109}, Black));
    EXPECT_TRUE(showsText(tactical, 109, 83, hfntSmall7, "?", Blue, Black));
    EXPECT_TRUE(showsText(tactical, 309, 283, hfntSmall7, "?", Blue, Black));
    EXPECT_TRUE(allOf(tactical, Rect{10, 10, 50, 11}, Blue));
    // A torpedo side outside 0..1 has no picture.
    EXPECT_TRUE(allOf(tactical, Rect{38, 298, 43, 303}, Black));
}

TEST_F(Tactical, EveryTableAtCapacityIsDrawnAndCountsBeyondItAreNotRead) {
    // Steps of 18 keep the 16-pixel pictures apart. Ship 19 is centred at 10 + 18 * 19 = 352, so
    // its picture starts at 345, the x checked at the end.
    for (int16_t i = 0; i < TAC_SHIP_MAX; ++i) ship(int16_t(10 + 18 * i), 340, 0, kKlingonDestroyerRight, i);
    // The counts are raised only after the table is filled, because ship() uses the count as its
    // index.
    TacShipCount = TAC_SHIP_MAX + 5;
    TacTorpCount = TAC_TORP_MAX + 100;
    TacExplodCount = TAC_EXPLOD_MAX + 100;
    TacLineCount = TAC_LINE_MAX + 100;
    TacPlanetCount = TAC_PLANET_MAX + 100;
    frame();
    EXPECT_TRUE(showsPicture(tactical, 3 + 18 * 19, 333, hbmShip[kKlingonDestroyerRight], 16, 16, race(2), Black));
}

TEST_F(Tactical, EachFrameStartsTheStopwatch) {
    // Time before the frame must not be counted: the reading below is 40, not 540.
    advance(500);
    frame();
    advance(40);
    EXPECT_EQ(TimerElapse(), 40u);
    // A reading at the start counts as no time.
    frame();
    EXPECT_EQ(TimerElapse(), 0u);
}

// Pacing, driven by the host clock through a timer like the shell's.
struct Pacing : Tactical {};

TEST_F(Pacing, NothingIsRepaintedBeforePlayOrTheFirstFrame) {
    // Neither ResetTactical() nor a frame has come first, so even ten seconds of ticks, 20 times
    // 500 ms, cause no paint.
    startPacing(UpdateTactical);
    for (int i = 0; i < 20; ++i) advance(500);
    EXPECT_EQ(paints(tactical), 0);
}

TEST_F(Pacing, TwoTicksOfSixtyPassTheDefaultInterval) {
    // ResetTactical() enables timed repainting without any frame. The default interval is 111 ms,
    // so one tick of 60 is too short and the second, at 120, passes it.
    ResetTactical();
    startPacing(UpdateTactical);
    advance(60);
    EXPECT_EQ(paints(tactical), 0);
    advance(60);
    EXPECT_EQ(paints(tactical), 1);
    // A paint in between starts the count again.
    advance(60);
    // This paint drops the 60 ms already counted. Otherwise the next tick would reach 120 and
    // repaint.
    invalidate(tactical, nullptr, false);
    pump();
    EXPECT_EQ(paints(tactical), 2);
    advance(60);
    EXPECT_EQ(paints(tactical), 2);
    advance(60);
    EXPECT_EQ(paints(tactical), 3);
}

TEST_F(Pacing, TheFirstFrameEnablesItToo) {
    startPacing(UpdateTactical);
    EndUpdate();
    pump();
    EXPECT_EQ(paints(tactical), 1);
    // The timer ticks every 10 ms at most.
    advance(101);
    EXPECT_EQ(paints(tactical), 1);
    advance(10);
    EXPECT_EQ(paints(tactical), 2);
}

TEST_F(Pacing, RatesOutsideTheTableAreLoggedAndIgnored) {
    ResetTactical();
    startPacing(UpdateTactical);
    // A refused rate must leave the old interval alone, which the paint after 111 ms confirms.
    SetTacticalUpdateRate(10);
    SetTacticalUpdateRate(-1);
    EXPECT_TRUE(qbxtest::traced("in SetTacticalUpdateRate:  invalid rate argument=10"));
    EXPECT_TRUE(qbxtest::traced("in SetTacticalUpdateRate:  invalid rate argument=-1"));
    advance(111);
    EXPECT_EQ(paints(tactical), 1);

    // To the millisecond, past the timer's granularity.
    struct Case { int16_t rate; uint32_t interval; } cases[] = {{0, 1000}, {1, 1000}, {2, 500}, {3, 333}, {4, 250},
                                                              {5, 200},  {6, 166},  {7, 142}, {8, 125}, {9, 111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // The interval is 1000 divided by the rate, rounded down: rate 7 gives 142. Rate 0 uses
        // 1000 as well.
        SetTacticalUpdateRate(c.rate);
        // A forced paint sets the count to zero, so each case starts afresh. UpdateTactical() is
        // then called directly, since the timer's ticks are too coarse to tell interval - 1 from
        // interval.
        invalidate(tactical, nullptr, false);
        pump();
        const int before = paints(tactical);
        UpdateTactical(c.interval - 1);
        pump();
        EXPECT_EQ(paints(tactical), before);
        UpdateTactical(1);
        pump();
        EXPECT_EQ(paints(tactical), before + 1);
    }
}

TEST_F(Pacing, InitLogsTheRateAndInterval) {
    InitTactical();
    EXPECT_TRUE(qbxtest::traced("in InitTactical:  tacUpdateRate=9"));
    EXPECT_TRUE(qbxtest::traced("in InitTactical:  tacUpdateInterval=111"));
}

TEST_F(Pacing, OnlyTheLowSixteenBitsOfTheElapsedTimeCount) {
    ResetTactical();
    // 65586 is cut to 50. With the next 60 the sum is 110, one short of 111, so the single
    // millisecond after that triggers the paint.
    UpdateTactical(65536 + 50);
    UpdateTactical(60);
    pump();
    EXPECT_EQ(paints(tactical), 0);
    UpdateTactical(1);
    pump();
    EXPECT_EQ(paints(tactical), 1);
    // The sum is a signed 16-bit value: past 32767 it is negative and below the interval.
    UpdateTactical(40000);
    pump();
    EXPECT_EQ(paints(tactical), 1);
    UpdateTactical(25536 + 111);
    pump();
    EXPECT_EQ(paints(tactical), 2);
}

}  // namespace
}  // namespace viewtest
