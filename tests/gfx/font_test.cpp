// The seven fonts: faces, heights at the display's resolution, release.
#include <gtest/gtest.h>

#include <string>

#include "gfx/font.h"

namespace {

// Checks the conversion from points to pixels, then the seven global fonts made by CreateAllFonts:
// their faces, the files behind them, their measured cells and their release. Heights are points
// times resolution over 72, rounded to the nearest pixel: 7 points at 96 dpi is 9.33, so 9, and at
// 120 dpi 11.67, so 12. The font tests share a fixture that supplies a memory context for creating
// and measuring.
TEST(FontHeights, FollowTheVerticalResolution) {
    struct Case { int16_t points, at96, at120; } cases[] = {{6, 8, 10}, {7, 9, 12}, {8, 11, 13}, {9, 12, 15}, {10, 13, 17}};
    for (const Case& c : cases) {
        EXPECT_EQ(FontPixelHeight(c.points, 96), c.at96) << c.points;
        EXPECT_EQ(FontPixelHeight(c.points, 120), c.at120) << c.points;
    }
}

// The font file is added before the fonts are created, because the Six By Ten face comes from it.
// Teardown runs the other way: fonts first, then the file, then the context.
struct Fonts : ::testing::Test {
    std::string fon = std::string(QBX_BIN_DIR) + "/6x10.FON";
    plat::Dc* dc = plat::createMemoryDc(nullptr);
    void SetUp() override {
        ASSERT_GT(plat::addFontFile(fon.c_str(), "Six By Ten"), 0);
        CreateAllFonts(dc);
    }
    void TearDown() override {
        DeleteAllFonts();
        plat::removeFontFile(fon.c_str());
        plat::deleteDc(dc);
    }
    plat::TextMetrics metrics(plat::Font* f) {
        // Puts the previous font back after measuring, so the measured font is not left selected
        // when it is deleted.
        plat::Font* old = plat::selectFont(dc, f);
        plat::TextMetrics m = plat::textMetrics(dc);
        plat::selectFont(dc, old);
        return m;
    }
};

TEST_F(Fonts, EachIsCreatedFromItsFace) {
    struct Case { plat::Font* font; const char* face; const char* file; } cases[] = {
        {hfntSmall6, "Small Fonts", ""},
        {hfntSmall7, "Small Fonts", ""},
        {hfntCourierNew8, "Courier New", "LiberationMono-Regular"},
        {hfntCourierNew9, "Courier New", "LiberationMono-Regular"},
        {hfntTimesNewRoman8, "Times New Roman", "LiberationSerif-Regular"},
        {hfntArialBold7, "Arial", "LiberationSans-Regular"},  // default weight, not bold
        {hfnt6x10, "Six By Ten", "6x10.FON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_NE(c.font, nullptr);
        EXPECT_STREQ(plat::fontFace(c.font), c.face);
        // Matches part of the path, so the directory and extension of an installed font may differ
        // between machines.
        EXPECT_NE(std::string(plat::fontFile(c.font)).find(c.file), std::string::npos) << plat::fontFile(c.font);
    }
}

TEST_F(Fonts, SixByTenIsTheAddedCell) {
    EXPECT_EQ(std::string(plat::fontFile(hfnt6x10)), fon);
    plat::TextMetrics m = metrics(hfnt6x10);
    EXPECT_EQ(m.height, 10);
    EXPECT_EQ(m.aveCharWidth, 6);
}

TEST_F(Fonts, OutlineFacesTakeTheNinetySixDpiHeights) {
    // Courier New at 8 and 9 points asks for 11- and 12-pixel ems: cells of 7 pixels' width
    // and a little more than the em in height.
    plat::TextMetrics c8 = metrics(hfntCourierNew8), c9 = metrics(hfntCourierNew9);
    // The range runs from the em height to 3 pixels above it, because the exact cell height
    // depends on the font file.
    EXPECT_GE(c8.height, 11);
    EXPECT_LE(c8.height, 14);
    EXPECT_GE(c9.height, 12);
    EXPECT_LE(c9.height, 15);
    EXPECT_EQ(c8.aveCharWidth, 7);
    EXPECT_EQ(c9.aveCharWidth, 7);
}

TEST_F(Fonts, DeleteReleasesAllSeven) {
    // TearDown calls DeleteAllFonts a second time, then with the pointers already null.
    DeleteAllFonts();
    for (plat::Font* f : {hfntSmall6, hfntSmall7, hfntCourierNew8, hfntCourierNew9, hfntTimesNewRoman8, hfntArialBold7, hfnt6x10})
        EXPECT_EQ(f, nullptr);
}

}  // namespace
