// The info panel: gauges, indicators, and what an incremental paint redraws.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "protocol/data.h"
#include "support/trace.h"
#include "views/info.h"

using namespace plat;

namespace viewtest {
namespace {

// Drives the info panel through the global me: set fields, call fullPaint or refresh, then compare
// the screen. Magenta pixels put on the panel beforehand tell which parts a paint left alone.
struct Info : ViewsTest {
    void SetUp() override {
        ViewsTest::SetUp();
        // Clears the maxima along with the values, so a test that wants gauges must call
        // GetShipInfo after this.
        me = OwnShip{};
    }
    // ResetInfo makes the next paint draw the background picture again, so it also wipes marks
    // made on it.
    void fullPaint() {
        ResetInfo();
        pump();
    }
    // Draws only what differs from the last paint, so marks on unchanged parts survive.
    void refresh() {
        RefreshInfo();
        pump();
    }
    Size extent(const char* text) { return textSize(hfntArialBold7, text); }
    int width(const char* text) { return extent(text).cx; }
    // Whether the panel shows the background picture, as stored, at (x, y).
    bool asStored(int x, int y) { return at(info, x, y) == (hbmOverlay->surface.at(x - 1, y - 1) ? White : Black); }
    // The bar stays inside its frame; the shown value ends at x = 201, the maximum starts at x = 209.
    ::testing::AssertionResult showsRow(int16_t i, int percent, Color bar, const char* value, const char* max) {
        // Rows are 12 pixels apart: for gauge 2, r is 24 and the bar fills rows 43 to 50.
        const int r = 12 * i;
        // One pixel stands for one percent: 50 covers columns 62 to 111, and 100 ends at 161, just
        // inside the frame at 162.
        if (percent > 0 && !allOf(info, Rect{62, 19 + r, 62 + percent, 27 + r}, bar))
            return ::testing::AssertionFailure() << "bar colour";
        if (!allOf(info, Rect{62 + percent, 19 + r, 162, 27 + r}, Black))
            return ::testing::AssertionFailure() << "bar longer than " << percent;
        // Walks the whole rectangle but compares only its four edges; the inside was checked above
        // as bar or black.
        for (int y = 18 + r; y <= 27 + r; ++y)
            for (int x = 61; x <= 162; ++x)
                if ((x == 61 || x == 162 || y == 18 + r || y == 27 + r) && !asStored(x, y))
                    return ::testing::AssertionFailure() << "frame at (" << x << ", " << y << ")";
        if (auto shown = showsText(info, 201 - width(value), 17 + r, hfntArialBold7, value, White, Black); !shown)
            return shown;
        return max ? showsText(info, 209, 17 + r, hfntArialBold7, max, White, Black) : ::testing::AssertionSuccess();
    }
    // The army numbers' boxes.
    static constexpr Rect kArmies{211, 104, 225, 112}, kCapacity{231, 104, 244, 112}, kBox{215, 113, 243, 121};
    // Draws straight into the window, past the view, which therefore does not know of it and
    // repaints the pixel only if it redraws that place anyway.
    void mark(int x, int y) {
        Dc* dc = getDc(info);
        setPixel(dc, x, y, Magenta);
        releaseDc(info, dc);
    }
    // A number's field: the box cleared before it is drawn, and where its text goes.
    struct Field {
        Rect box;
        int x, top;
        enum { Left, Right, Centre } align;
        // Opaque text paints its whole cell. For the fuel numbers the cell begins one row above
        // the box, so it covers part of the marked ring.
        bool opaque;
    };
    // The box and the ring of pixels around it.
    void markAround(const Rect& box) {
        // Right and bottom of a Rect are exclusive, so the inclusive ends reach the ring: {147,
        // 110, 153, 117} marks columns 146 to 153 and rows 109 to 117.
        for (int y = box.top - 1; y <= box.bottom; ++y)
            for (int x = box.left - 1; x <= box.right; ++x) mark(x, y);
    }
    // Whether, after markAround, the box shows only the text on black and
    // the ring around it is still marked.
    ::testing::AssertionResult showsField(const Field& f, const char* text, Color fg) {
        const Size s = extent(text);
        const int x = f.align == Field::Left ? f.x : f.align == Field::Right ? f.x - s.cx : f.x - s.cx / 2;
        if (auto shown = showsText(info, x, f.top, hfntArialBold7, text, fg, Black, &f.box); !shown) return shown;
        const Rect cell{x, f.top, x + s.cx, f.top + s.cy};
        for (int py = f.box.top - 1; py <= f.box.bottom; ++py)
            for (int px = f.box.left - 1; px <= f.box.right; ++px) {
                // Text pixels inside the box were compared by showsText. Outside it an opaque cell
                // has rightly replaced the marks, whereas transparent text must leave them.
                if (cell.contains(px, py) && (f.box.contains(px, py) || f.opaque)) continue;
                // Magenta inside means a remnant was not cleared, and black outside that the
                // clearing went too far.
                const Color want = f.box.contains(px, py) ? Black : Magenta;
                if (at(info, px, py) != want)
                    return ::testing::AssertionFailure() << "at (" << px << ", " << py << ") got " << std::hex
                                                         << at(info, px, py) << " want " << want;
            }
        return ::testing::AssertionSuccess();
    }
    // Whether, after markAround, the box shows the picture in fg on black
    // (only black without one) and the ring around it is still marked.
    ::testing::AssertionResult showsBox(const Rect& box, const Bitmap* picture, Color fg) {
        for (int py = box.top - 1; py <= box.bottom; ++py)
            for (int px = box.left - 1; px <= box.right; ++px) {
                Color want = Magenta;
                // A clear pixel in the picture is ink, as in showsPicture; without a picture the
                // box must be all black.
                if (box.contains(px, py))
                    want = picture && !picture->surface.at(px - box.left, py - box.top) ? fg : Black;
                if (at(info, px, py) != want)
                    return ::testing::AssertionFailure() << "at (" << px << ", " << py << ") got " << std::hex
                                                         << at(info, px, py) << " want " << want;
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Info, AfterResetEverythingIsDrawnEvenWhenAllValuesAreZero) {
    // Loads non-zero maxima; with a maximum of 0 the rows would be left alone.
    GetShipInfo(0);
    fullPaint();
    // The white frame around the background picture. (Its left column lies
    // under the tactical view's right edge on the play screen.)
    EXPECT_TRUE(allOf(info, Rect{1, 0, 251, 1}, White));
    EXPECT_TRUE(allOf(info, Rect{250, 0, 251, 123}, White));
    EXPECT_TRUE(allOf(info, Rect{1, 122, 251, 123}, White));
    // The labels of the picture, as stored.
    for (int y = 1; y < 97; ++y)
        for (int x = 1; x < 61; ++x) ASSERT_TRUE(asStored(x, y)) << x << "," << y;
    // The whole picture: its last column and row.
    for (int y = 1; y < 122; ++y) ASSERT_TRUE(asStored(249, y)) << y;
    for (int x = 1; x < 250; ++x) ASSERT_TRUE(asStored(x, 121)) << x;
    const char* maxima[] = {"75", "75", "5000", "12", "100", "100"};
    for (int16_t i = 0; i < STATUS_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(showsRow(i, 0, Black, "0", maxima[i]));
    }
    EXPECT_TRUE(showsPicture(info, 8, 108, hbmAlert[0], 31, 13, Red, Black));
    EXPECT_TRUE(showsText(info, 225 - width("0"), 103, hfntArialBold7, "0", White, Black, &kArmies));
    EXPECT_TRUE(showsText(info, 231, 103, hfntArialBold7, "0", White, Black, &kCapacity));
    EXPECT_TRUE(showsText(info, 227 - width("0") / 2, 112, hfntArialBold7, "0", White, Black, &kBox));
    for (int x : {55, 85, 117, 165}) EXPECT_TRUE(allOf(info, Rect{x, 110, x + 13, 117}, Black)) << x;
    EXPECT_TRUE(allOf(info, Rect{147, 110, 153, 117}, Black));
    EXPECT_TRUE(showsPicture(info, 190, 108, hbmBeam[0], 10, 12, Yellow, Black));  // 0 is beaming up
}

TEST_F(Info, AfterResetTheIndicatorsShowTheirValues) {
    GetShipInfo(0);
    me.alert = 2;
    me.repair = me.shieldUp = me.cloaked = 1;
    fullPaint();
    EXPECT_TRUE(showsPicture(info, 8, 108, hbmAlert[2], 31, 13, Green, Black));
    EXPECT_TRUE(showsPicture(info, 55, 110, hbmOn, 13, 7, Yellow, Black));
    EXPECT_TRUE(showsPicture(info, 85, 110, hbmUp, 13, 7, Red, Black));
    EXPECT_TRUE(showsPicture(info, 117, 110, hbmOn, 13, 7, Yellow, Black));
}

TEST_F(Info, GaugesFollowTheirFormulasAndColours) {
    // The cases sit on both sides of the colour limits. Shield is red to 19, yellow from 20 to 54
    // and white from 55; damage runs the other way, white to 33, yellow from 34 to 67 and red from
    // 68.
    struct Case {
        int16_t shipClass, gauge, value;
        // Shield, damage and fuel hold a percentage; warp and the temperatures are divided by
        // their maximum, the temperatures after a factor of 10. Warp 11 of 12 gives 91, and
        // STATUS_WTEMP 10 with a maximum of 130 gives 100 / 130, cut to 76. The bar stops at 100.
        int percent;
        Color bar;
        // The shown value is cut, not rounded, and capped at the maximum: 19 percent of 75 is
        // 14.25 and shows 14, while warp 20 of 12 shows 12.
        const char *shown, *max;
    } cases[] = {
        {0, STATUS_SHIELD, 19, 19, Red, "14", "75"},
        {0, STATUS_SHIELD, 55, 55, White, "41", "75"},
        {0, STATUS_SHIELD, 20, 20, Yellow, "15", "75"},
        {0, STATUS_SHIELD, 54, 54, Yellow, "40", "75"},
        {0, STATUS_SHIELD, 1, 1, Red, "0", "75"},
        {0, STATUS_DAMAGE, 40, 40, Yellow, "30", "75"},
        {0, STATUS_DAMAGE, 68, 68, Red, "51", "75"},
        {0, STATUS_DAMAGE, 67, 67, Yellow, "50", "75"},
        {0, STATUS_DAMAGE, 33, 33, White, "24", "75"},
        {0, STATUS_DAMAGE, 34, 34, Yellow, "25", "75"},
        {0, STATUS_DAMAGE, 101, 100, Red, "75", "75"},
        {0, STATUS_WARP, 6, 50, Yellow, "6", "12"},
        {0, STATUS_WARP, 20, 100, Red, "12", "12"},
        {0, STATUS_WARP, 11, 91, Red, "11", "12"},
        {0, STATUS_WTEMP, 7, 70, Red, "70", "100"},
        {0, STATUS_ETEMP, 3, 30, White, "30", "100"},
        {5, STATUS_FUEL, 100, 100, White, "60000", "60000"},
        {5, STATUS_FUEL, 10, 10, Red, "6000", "60000"},
        {5, STATUS_WTEMP, 13, 100, Red, "130", "130"},
        {5, STATUS_WTEMP, 10, 76, Red, "100", "130"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gauge " << c.gauge << " value " << c.value);
        // Must come before GetShipInfo, as it clears the maxima as well; a class already in me
        // would not be loaded again.
        me = OwnShip{};
        GetShipInfo(c.shipClass);
        me.status[c.gauge] = c.value;
        fullPaint();
        EXPECT_TRUE(showsRow(c.gauge, c.percent, c.bar, c.shown, c.max));
    }
}

TEST_F(Info, AnIncrementalPaintRedrawsOnlyTheChangedRow) {
    GetShipInfo(2);
    me.status[STATUS_SHIELD] = 80;
    me.status[STATUS_FUEL] = 50;
    fullPaint();
    mark(180, 20);  // shield number
    mark(100, 23);  // shield bar
    mark(250, 0);   // frame
    me.status[STATUS_FUEL] = 30;
    refresh();
    EXPECT_TRUE(showsRow(STATUS_FUEL, 30, Yellow, "3000", "10000"));
    EXPECT_EQ(at(info, 180, 20), Magenta);
    EXPECT_EQ(at(info, 100, 23), Magenta);
    EXPECT_EQ(at(info, 250, 0), Magenta);
    // A paint with nothing changed draws nothing.
    mark(100, 47);
    // Fuel is still 30, so its bar ends at column 91 and the mark at (100, 47) lies in the empty
    // part that a redraw would blacken.
    refresh();
    EXPECT_EQ(at(info, 100, 47), Magenta);
    // A full bar that empties leaves nothing of itself.
    me.status[STATUS_FUEL] = 100;
    refresh();
    me.status[STATUS_FUEL] = 0;
    refresh();
    EXPECT_TRUE(showsRow(STATUS_FUEL, 0, Black, "0", "10000"));
}

TEST_F(Info, NewMaximaWaitForTheValueToChange) {
    GetShipInfo(0);
    me.status[STATUS_SHIELD] = 50;
    fullPaint();
    // The maximum becomes 130, but the row is keyed to the value: it keeps 37 of 75 until shield
    // changes, and then shows 60 percent of 130, which is 78.
    GetShipInfo(3);
    refresh();
    EXPECT_TRUE(showsRow(STATUS_SHIELD, 50, Yellow, "37", "75"));
    me.status[STATUS_SHIELD] = 60;
    refresh();
    EXPECT_TRUE(showsRow(STATUS_SHIELD, 60, White, "78", "130"));
}

TEST_F(Info, AZeroMaximumIsLoggedAtEveryPaintAndTheRowLeftAlone) {
    // GetShipInfo is not called, so every maximum is 0.
    me.status[STATUS_WARP] = 5;
    fullPaint();
    mark(64, 57);  // warp bar
    mark(190, 57);  // warp number
    refresh();
    int count = 0;
    // Warp is gauge 3. The full paint and the refresh log one such line each, and SetUp has
    // emptied the trace of earlier ones, which gives 2.
    for (const std::string& line : qbxtest::traceLines()) count += line == "in RedrawAllBars: me.maxStatus[3]=0";
    EXPECT_EQ(count, 2);
    EXPECT_EQ(at(info, 64, 57), Magenta);
    EXPECT_EQ(at(info, 190, 57), Magenta);
}

// Each indicator draws and clears exactly its box.
TEST_F(Info, IndicatorsDrawOnChangeAndClear) {
    GetShipInfo(0);
    fullPaint();
    // Marks the box first, so a missing redraw shows as magenta inside and too large a one as
    // black in the ring.
    auto change = [&](int16_t& field, int16_t value, const Rect& box) {
        markAround(box);
        field = value;
        refresh();
    };
    struct Lamp { int16_t* field; const Bitmap* word; int x; Color color; } lamps[] = {
        {&me.repair, hbmOn, 55, Yellow}, {&me.shieldUp, hbmUp, 85, Red}, {&me.cloaked, hbmOn, 117, Yellow},
        {&me.lock, hbmOn, 165, White}};
    for (const Lamp& l : lamps) {
        SCOPED_TRACE(l.x);
        const Rect box{l.x, 110, l.x + 13, 117};
        change(*l.field, 1, box);
        EXPECT_TRUE(showsBox(box, l.word, l.color));
        *l.field = 2;
        refresh();
        EXPECT_TRUE(showsBox(box, l.word, l.color));
        change(*l.field, 0, box);
        EXPECT_TRUE(showsBox(box, nullptr, Black));
    }

    const Rect tractorBox{147, 110, 153, 117};
    // The sign chooses the picture: 1 gives hbmT in red, -1 gives hbmP in yellow, and 0 clears the
    // box.
    change(me.tractor, 1, tractorBox);
    EXPECT_TRUE(showsBox(tractorBox, hbmT, Red));
    change(me.tractor, -1, tractorBox);
    EXPECT_TRUE(showsBox(tractorBox, hbmP, Yellow));
    change(me.tractor, 0, tractorBox);
    EXPECT_TRUE(showsBox(tractorBox, nullptr, Black));

    const Rect beamBox{190, 108, 200, 120};
    // 1 comes first because the full paint has already drawn 0; setting 0 again would be no
    // change, and the marks would stay.
    for (int16_t beam : {1, 0}) {
        change(me.beam, beam, beamBox);
        EXPECT_TRUE(showsBox(beamBox, hbmBeam[beam], Yellow));
    }
    change(me.beam, 2, beamBox);
    EXPECT_TRUE(showsBox(beamBox, nullptr, Black));

    const Rect alertBox{8, 108, 39, 121};
    // Level 0 is drawn by the full paint and checked in the reset test; 3 lies past the pictures
    // used here and clears the box.
    struct Alert { int16_t level; Color color; } alerts[] = {{1, Yellow}, {2, Green}};
    for (const Alert& a : alerts) {
        change(me.alert, a.level, alertBox);
        EXPECT_TRUE(showsBox(alertBox, hbmAlert[a.level], a.color));
    }
    change(me.alert, 3, alertBox);
    EXPECT_TRUE(showsBox(alertBox, nullptr, Black));
}

TEST_F(Info, ArmyNumbersTakeTheirColoursAndPlaces) {
    GetShipInfo(4);
    me.armies = 3;
    me.maxArmies = 6;
    me.armyBoxNumber = 5;
    fullPaint();
    EXPECT_TRUE(showsText(info, 225 - width("3"), 103, hfntArialBold7, "3", Red, Black, &kArmies));
    EXPECT_TRUE(showsText(info, 231, 103, hfntArialBold7, "6", Yellow, Black, &kCapacity));
    EXPECT_TRUE(showsText(info, 227 - width("5") / 2, 112, hfntArialBold7, "5", White, Black, &kBox));
    // The box number is white at 5, yellow from 10 to 99 and red at 100, so the cases take both
    // ends of yellow.
    struct Case { int16_t n; const char* text; Color color; } cases[] = {{10, "10", Yellow}, {100, "100", Red}, {99, "99", Yellow}};
    for (const Case& c : cases) {
        me.armyBoxNumber = c.n;
        refresh();
        EXPECT_TRUE(showsText(info, 227 - width(c.text) / 2, 112, hfntArialBold7, c.text, c.color, Black, &kBox)) << c.n;
    }
}

// A shorter number leaves nothing of the longer one before it, and the
// clearing keeps to the field's box.
TEST_F(Info, ANumberReplacesThePreviousOneWithinItsField) {
    // Offset of the fuel row from row 0: gauge 2 gives 24, so the value's box covers rows 42 to
    // 49.
    constexpr int fuel = 12 * STATUS_FUEL;
    const Field value{Rect{171, 18 + fuel, 201, 26 + fuel}, 201, 17 + fuel, Field::Right, true};
    const Field maximum{Rect{209, 18 + fuel, 239, 26 + fuel}, 209, 17 + fuel, Field::Left, true};
    const Field armies{Rect{211, 104, 225, 112}, 225, 103, Field::Right, false};
    const Field capacity{Rect{231, 104, 244, 112}, 231, 103, Field::Left, false};
    const Field box{Rect{215, 113, 243, 121}, 227, 112, Field::Centre, false};
    // The fuel cases change the value together with the class, since a new maximum alone does not
    // redraw a row. The lambdas capture nothing, me being global, and so convert to plain function
    // pointers.
    struct Case {
        const Field& field;
        void (*before)();
        void (*after)();
        const char* text;
        Color color;
    } cases[] = {
        // A starbase's full fuel, then half of a scout's.
        {value, [] { GetShipInfo(5); me.status[STATUS_FUEL] = 100; }, [] { GetShipInfo(0); me.status[STATUS_FUEL] = 50; },
         "2500", White},
        {maximum, [] { GetShipInfo(5); me.status[STATUS_FUEL] = 100; }, [] { GetShipInfo(0); me.status[STATUS_FUEL] = 50; },
         "5000", White},
        {armies, [] { me.armies = 12; }, [] { me.armies = 1; }, "1", Red},
        {capacity, [] { me.maxArmies = 12; }, [] { me.maxArmies = 6; }, "6", Yellow},
        {box, [] { me.armyBoxNumber = 888; }, [] { me.armyBoxNumber = 1; }, "1", White},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        me = OwnShip{};
        c.before();
        fullPaint();
        // Belongs between the two paints: earlier, the full paint would cover the marks, and
        // later, the incremental paint under test would be over.
        markAround(c.field.box);
        c.after();
        refresh();
        EXPECT_TRUE(showsField(c.field, c.text, c.color));
    }
}

TEST_F(Info, ThirtyArmiesAtResetAreDrawnOnlyOnceTheyChange) {
    GetShipInfo(4);
    // Right after a reset 30 counts as unchanged, so no number is drawn for it; 29 differs and
    // appears.
    me.armies = 30;
    fullPaint();
    EXPECT_TRUE(boundsOf(info, Rect{205, 100, 226, 113}, Red).empty());
    me.armies = 29;
    refresh();
    EXPECT_TRUE(showsText(info, 225 - width("29"), 103, hfntArialBold7, "29", Red, Black, &kArmies));
}

TEST_F(Info, GetShipInfoTakesTheClassMaximaOnce) {
    GetShipInfo(5);
    EXPECT_EQ(me.shipClass, 5);
    EXPECT_EQ(me.maxStatus[STATUS_FUEL], 60000);
    // A value no class has, used as a tell-tale: a second load would bring back 60000.
    me.maxStatus[STATUS_FUEL] = 1;
    GetShipInfo(5);
    EXPECT_EQ(me.maxStatus[STATUS_FUEL], 1);
    // Class numbers run from 0 to 6; others must leave the class at 5.
    for (int16_t bad : {7, -1, 300}) {
        GetShipInfo(bad);
        EXPECT_EQ(me.shipClass, 5) << bad;
    }
    GetShipInfo(6);
    EXPECT_EQ(me.maxStatus[STATUS_WARP], 20);
}

TEST_F(Info, GetShipInfoLoadsEachClassMaxima) {
    const uint16_t maxima[SHIP_CLASS_COUNT][STATUS_COUNT] = {
        {75, 75, 5000, 12, 100, 100},  {85, 85, 7000, 10, 100, 100},    {100, 100, 10000, 9, 100, 100},
        {130, 130, 14000, 8, 100, 100}, {80, 200, 6000, 8, 100, 100},    {500, 600, 60000, 2, 130, 100},
        {100, 100, 10000, 20, 100, 100},
    };
    for (int16_t c = 0; c < SHIP_CLASS_COUNT; ++c) {
        GetShipInfo(c);
        for (int i = 0; i < STATUS_COUNT; ++i) EXPECT_EQ(me.maxStatus[i], maxima[c][i]) << "class " << c << " gauge " << i;
    }
}

}  // namespace
}  // namespace viewtest
