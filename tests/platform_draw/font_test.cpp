// Fonts from the installed font files, text cells and metrics.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "doubles.h"
#include "platform/dc_internal.h"

using namespace plat;

namespace {

constexpr Color Bg = 0x123456;
constexpr Color Red = 0xFF0000, Blue = 0x0000FF;

// The size test must come first: the sizes are unsigned, so for a shorter s the subtraction would
// wrap to a huge position and compare would throw.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct TextCanvas {
    Surface s;
    Dc* dc;
    Font* font;
    // createFont can return null and the constructor carries on regardless, so a test has to check
    // font itself where a missing face matters.
    TextCanvas(const char* face, int px, int weight = WeightNormal)
        : s(80, 30, Bg), dc(makeWindowDc(nullptr, &s, {0, 0}, {0, 0, 80, 30})), font(createFont(face, px, weight)) {
        selectFont(dc, font);
        setTextColor(dc, Red);
        setBkColor(dc, Blue);
    }
    ~TextCanvas() {
        // The context goes first because the font is still selected in it.
        freeDc(dc);
        deleteFont(font);
    }
    int count(Color c) const {
        int n = 0;
        for (Color p : s.pixels) n += p == c;
        return n;
    }
};

TEST(Text, OpaqueCellIsFilledAndGlyphsAreOneBit) {
    TextCanvas t("Courier New", pointsToPixels(9));
    ASSERT_NE(t.font, nullptr);
    const char* text = "Agjy|";
    // The extent gives the size of the cell that textOut should fill, so it decides below which
    // pixels may change. Inside, just the two pure colours are allowed: smoothed glyph edges would
    // give mixtures of Red and Blue.
    const Size ext = textExtent(t.dc, text, 5);
    textOut(t.dc, 3, 4, text, 5);
    int ink = 0;
    for (int y = 0; y < t.s.height; ++y)
        for (int x = 0; x < t.s.width; ++x) {
            const bool inCell = x >= 3 && x < 3 + ext.cx && y >= 4 && y < 4 + ext.cy;
            const Color p = t.s.at(x, y);
            if (inCell) {
                EXPECT_TRUE(p == Red || p == Blue) << x << "," << y << " is " << std::hex << p;
                ink += p == Red;
            } else {
                EXPECT_EQ(p, Bg) << x << "," << y;
            }
        }
    // A cell filled with nothing but background would pass the loop, so this makes sure that
    // glyphs were drawn.
    EXPECT_GT(ink, 20);
    EXPECT_GT(t.count(Blue), ink);
}

TEST(Text, TransparentDrawsTheSameGlyphPixelsAndNothingElse) {
    TextCanvas opaque("Arial", 12), clear("Arial", 12);
    setBkMode(clear.dc, BkMode::Transparent);
    // The last character is the single byte 0xE9, which makes the length 4. Both canvases get the
    // same text at the same place, so their red pixels can be compared index by index.
    textOut(opaque.dc, 2, 2, "Wig\xE9", 4);
    textOut(clear.dc, 2, 2, "Wig\xE9", 4);
    for (size_t i = 0; i < clear.s.pixels.size(); ++i) {
        const Color p = clear.s.pixels[i];
        ASSERT_TRUE(p == Red || p == Bg);
        EXPECT_EQ(p == Red, opaque.s.pixels[i] == Red) << i;
    }
    EXPECT_GT(clear.count(Red), 20);
}

TEST(Text, ClippedToTheContext) {
    Surface s(30, 20, Bg);
    Font* f = createFont("Courier New", 12);
    Dc* dc = makeWindowDc(nullptr, &s, {5, 5}, {5, 5, 15, 12});
    selectFont(dc, f);
    setTextColor(dc, Red);
    // The text starts at surface (5 - 3, 5 - 2) = (2, 3), left of and above the clip, and runs on
    // past its right and bottom edges, so all four sides have to cut it.
    textOut(dc, -3, -2, "MMMMMM", 6);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool outside = x < 5 || x >= 15 || y < 5 || y >= 12;
            if (outside) {
                EXPECT_EQ(s.at(x, y), Bg) << x << "," << y;
            }
        }
    // The default background colour fills the visible part of the cell.
    EXPECT_TRUE(s.at(5, 5) == 0xFFFFFFu || s.at(5, 5) == Red);
    // (14, 11) is the last visible pixel, as the clip's right and bottom are exclusive.
    EXPECT_TRUE(s.at(14, 11) == 0xFFFFFFu || s.at(14, 11) == Red);
    freeDc(dc);
    deleteFont(f);
}

TEST(Fonts, CourierNewNinePointIsAFixedWidthCell) {
    TextCanvas t("Courier New", pointsToPixels(9));
    ASSERT_NE(t.font, nullptr);
    // A point is 1/72 inch, so at 96 pixels to the inch 9 points are 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(pointsToPixels(9), 12);
    EXPECT_NE(std::string(fontFile(t.font)).find("LiberationMono"), std::string::npos) << fontFile(t.font);
    EXPECT_STREQ(fontFace(t.font), "Courier New");
    const TextMetrics tm = textMetrics(t.dc);
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);
    // The size asked for is the height without the internal leading, so the cell is taller than 12
    // by exactly that leading.
    EXPECT_EQ(tm.internalLeading, tm.height - 12);
    EXPECT_GE(tm.height, 13);
    EXPECT_LE(tm.height, 15);
    EXPECT_EQ(tm.aveCharWidth, 7);
    EXPECT_EQ(tm.externalLeading, 0);
    const Size narrow = textExtent(t.dc, "iiii", 4), wide = textExtent(t.dc, "WWWW", 4);
    // Four characters of 7 pixels give 28, for the narrow letters as for the wide ones.
    EXPECT_EQ(narrow.cx, 4 * tm.aveCharWidth);
    EXPECT_EQ(wide.cx, narrow.cx);
    EXPECT_EQ(wide.cy, tm.height);
    EXPECT_EQ(textExtent(t.dc, "", 0).cx, 0);
}

TEST(Fonts, SixByTenComesFromTheAddedFile) {
    const std::string path = QBX_BIN_DIR "/6x10.FON";
    ASSERT_GE(addFontFile(path.c_str(), "Six By Ten"), 1);
    {
        // The inner block frees the fonts before their file is removed. Ten points are more than
        // ten pixels, yet the cell stays 6 by 10: the face is not stretched to the size asked for.
        TextCanvas t("Six By Ten", pointsToPixels(10));
        ASSERT_NE(t.font, nullptr);
        EXPECT_EQ(fontFile(t.font), path);
        const TextMetrics tm = textMetrics(t.dc);
        EXPECT_EQ(tm.height, 10);
        EXPECT_EQ(tm.aveCharWidth, 6);
        const Size ext = textExtent(t.dc, "W.i", 3);
        EXPECT_EQ(ext.cx, 18);
        EXPECT_EQ(ext.cy, 10);
        Font* family = createFont("fixed", 10);  // by family name too, in any case
        EXPECT_EQ(fontFile(family), path);
        deleteFont(family);
    }
    EXPECT_TRUE(removeFontFile(path.c_str()));
    // The second removal finds the file no longer registered and reports that.
    EXPECT_FALSE(removeFontFile(path.c_str()));
    Font* gone = createFont("Six By Ten", 13);
    ASSERT_NE(gone, nullptr);  // some fallback face
    EXPECT_NE(fontFile(gone), path);
    deleteFont(gone);
    // A file that is not a font adds no faces, and the result is a count of 0, not a crash.
    EXPECT_EQ(addFontFile(QBX_SOURCE_DIR "/CMakeLists.txt"), 0);
}

TEST(Fonts, SmallFontsTakesTheNearestRasterFace) {
    struct Case {
        int points;
        const char* fileEnd;
        int em;
    } cases[] = {{7, ".fon", 9}, {6, ".pcf.gz", 8}};
    // At 96 pixels to the inch, 7 points are 9.33 pixels and 6 points are 8, so the nearest faces
    // have heights of 9 and 8 without leading. They come from files of different formats.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.points);
        TextCanvas t("Small Fonts", pointsToPixels(k.points));
        ASSERT_NE(t.font, nullptr);
        EXPECT_TRUE(endsWith(fontFile(t.font), k.fileEnd)) << fontFile(t.font);
        const TextMetrics tm = textMetrics(t.dc);
        EXPECT_EQ(tm.height - tm.internalLeading, k.em);
        // The raster face's own character map gives real glyphs, not the default box.
        EXPECT_LT(textExtent(t.dc, "i", 1).cx, textExtent(t.dc, "W", 1).cx);
        textOut(t.dc, 0, 0, "Sol-F", 5);
        EXPECT_GT(t.count(Red), 10);
    }
}

TEST(Fonts, FaceAndWeightChooseTheFile) {
    struct Case {
        const char* face;
        int weight;
        const char* file;
    } cases[] = {
        {"Arial", WeightNormal, "LiberationSans-Regular"},
        {"arial", WeightBold, "LiberationSans-Bold"},
        {"Times New Roman", WeightNormal, "LiberationSerif-Regular"},
        {"Courier New", WeightBold, "LiberationMono-Bold"},
    };
    for (const Case& k : cases) {
        Font* f = createFont(k.face, 12, k.weight);
        ASSERT_NE(f, nullptr) << k.face;
        // The name is searched for within the path, so the test does not depend on the directory
        // the fonts are installed in.
        EXPECT_NE(std::string(fontFile(f)).find(k.file), std::string::npos) << k.face << ": " << fontFile(f);
        deleteFont(f);
    }
    // An unknown face still gives a usable font from some file, whereas a height of zero gives
    // null.
    Font* unknown = createFont("No Such Face", 12);
    ASSERT_NE(unknown, nullptr);
    EXPECT_STRNE(fontFile(unknown), "");
    deleteFont(unknown);
    EXPECT_EQ(createFont("Arial", 0), nullptr);
}

TEST(Fonts, Latin1BytesHaveTheirGlyphs) {
    TextCanvas t("Arial", 12);
    EXPECT_EQ(textExtent(t.dc, "\xE9", 1).cx, textExtent(t.dc, "e", 1).cx);
    // An accented letter differs from the plain one: the accent adds ink above it.
    textOut(t.dc, 0, 0, "e", 1);
    const int plain = t.count(Red);
    // Drawn at x = 20, clear of the first letter, so the new total minus plain is the ink of the
    // accented letter alone.
    textOut(t.dc, 20, 0, "\xE9", 1);
    EXPECT_GT(t.count(Red) - plain, plain);
}

TEST(Fonts, SystemFontFitsDialogBaseUnits) {
    Font* f = systemFont();
    ASSERT_NE(f, nullptr);
    EXPECT_NE(std::string(fontFile(f)).find("LiberationSans-Bold"), std::string::npos) << fontFile(f);
    // One pixel is enough, as the context is used for measuring and nothing is drawn.
    Surface s(1, 1);
    Dc* dc = makeWindowDc(nullptr, &s, {0, 0}, {0, 0, 1, 1});
    EXPECT_EQ(dc->font, f);
    const TextMetrics tm = textMetrics(dc);
    EXPECT_EQ(tm.height, 15);  // a line fits the 8-unit (16 px) control height
    EXPECT_GE(tm.aveCharWidth, 7);
    EXPECT_LE(tm.aveCharWidth, 8);
    EXPECT_LT(textExtent(dc, "iiii", 4).cx, textExtent(dc, "MMMM", 4).cx);
    // The font is still selected in dc, so the measurement below would read freed memory if this
    // call really deleted it.
    deleteFont(f);  // the system font is never deleted
    EXPECT_EQ(systemFont(), f);
    EXPECT_EQ(textMetrics(dc).height, 15);
    freeDc(dc);
}

}  // namespace
