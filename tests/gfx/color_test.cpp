// The palette, its pens and brushes, and the colour choices.
#include <gtest/gtest.h>

#include "support/trace.h"
#include "gfx/color.h"
#include "settings/options.h"

namespace {

// Checks that one index picks the same colour in the palette, three pen tables and the brush
// table, and that SetColors copies the chosen indices from the global options into the torpedo,
// explosion, race and alert globals. The tables and options are shared by all tests, so SetUp
// restores the default options and builds the objects before each one, and TearDown releases them.
// Tests that alter options.colors must call SetColors again before reading the globals. Trace
// lines left by the setup are dropped, so an empty trace means that SetColors itself wrote
// nothing.
struct Colors : ::testing::Test {
    void SetUp() override {
        InitDefaultOptions();
        CreateAllColors();
        qbxtest::traceLines().clear();
    }
    void TearDown() override { DeleteAllColors(); }
};

TEST_F(Colors, PaletteAndEveryObjectFollowTheIndex) {
    const plat::Color expected[COLOR_COUNT] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0x00FFFF,
                                               0xFFFF00, 0xFFFFFF, 0x000000, 0xC0C0C0};
    for (int i = 0; i < COLOR_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ColorTable[i], expected[i]);
        ASSERT_NE(PenTable[i], nullptr);
        ASSERT_NE(DashPenTable[i], nullptr);
        ASSERT_NE(DotPenTable[i], nullptr);
        ASSERT_NE(BrushTable[i], nullptr);
        EXPECT_EQ(PenTable[i]->style, plat::PenStyle::Solid);
        EXPECT_EQ(DashPenTable[i]->style, plat::PenStyle::Dash);
        EXPECT_EQ(DotPenTable[i]->style, plat::PenStyle::Dot);
        EXPECT_EQ(PenTable[i]->color, expected[i]);
        EXPECT_EQ(DashPenTable[i]->color, expected[i]);
        EXPECT_EQ(DotPenTable[i]->color, expected[i]);
        EXPECT_EQ(BrushTable[i]->color, expected[i]);
    }
}

TEST_F(Colors, DeleteReleasesAllThirtySix) {
    DeleteAllColors();
    for (int i = 0; i < COLOR_COUNT; ++i) {
        EXPECT_EQ(PenTable[i], nullptr);
        EXPECT_EQ(DashPenTable[i], nullptr);
        EXPECT_EQ(DotPenTable[i], nullptr);
        EXPECT_EQ(BrushTable[i], nullptr);
    }
    CreateAllColors();  // for TearDown
}

TEST_F(Colors, DefaultChoices) {
    SetColors();
    EXPECT_EQ(EnemyTorpColor, RED);
    EXPECT_EQ(FriendlyTorpColor, WHITE);
    EXPECT_EQ(ExplosionColor, RED);
    const int16_t races[RACE_COLOR_COUNT] = {5, 0, 1, 4, 6, 6};
    for (int i = 0; i < RACE_COLOR_COUNT; ++i) EXPECT_EQ(RaceColorTable[i], races[i]) << i;
    EXPECT_EQ(AlertColorTable[0], 0);
    EXPECT_EQ(AlertColorTable[1], 5);
    EXPECT_EQ(AlertColorTable[2], 1);
    EXPECT_TRUE(qbxtest::traceLines().empty());
}

TEST_F(Colors, EachSlotReachesItsGlobalAndBlackIsAllowed) {
    // The modulo keeps each value a valid index and differs from slot to slot up to 7; slot 8
    // wraps to 0. Slots 0 to 2 feed the torpedo and explosion globals and slot 3 starts the race
    // table, so RaceColorTable[5] must read slot 8.
    for (int slot = 0; slot <= COLOR_UNKNOWN; ++slot) options.colors[slot] = int16_t(slot % 8);
    options.colors[COLOR_KLINGON] = BLACK;
    SetColors();
    EXPECT_EQ(EnemyTorpColor, 0);
    EXPECT_EQ(FriendlyTorpColor, 1);
    EXPECT_EQ(ExplosionColor, 2);
    EXPECT_EQ(RaceColorTable[0], 3);
    EXPECT_EQ(RaceColorTable[1], 4);
    EXPECT_EQ(RaceColorTable[2], BLACK);
    EXPECT_EQ(RaceColorTable[5], 0);
}

// A damaged preference file must not make a colour index point past the tables.
TEST_F(Colors, OutOfRangeChoicesAreClampedAndTraced) {
    // The valid range is 0 to 8, both ends included: 9 and 32767 come down to 8, -1 and -32768 go
    // up to 0, and the limits pass unchanged and untraced.
    struct Case { int16_t value, expected; } cases[] = {{-1, 0}, {-32768, 0}, {9, 8}, {32767, 8}, {8, 8}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        qbxtest::traceLines().clear();
        options.colors[COLOR_ORION] = c.value;
        SetColors();
        EXPECT_EQ(RaceColorTable[3], c.expected);
        bool inRange = c.value >= 0 && c.value <= 8;
        EXPECT_EQ(qbxtest::traced("in SetColors:  colors[6]=" + std::to_string(c.value) + " out of range"), !inRange);
    }
}

}  // namespace
