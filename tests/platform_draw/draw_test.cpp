// Pixel tests of pictures, blits, fills, rectangles and lines.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>

#include "doubles.h"
#include "platform/dc_internal.h"

using namespace plat;

namespace {

// Draws through device contexts onto surfaces held in memory, then checks the pixels, the object
// handles and the damage reports. Canvas gives a test a colour surface with a context that has no
// window, and Picture gives it a bitmap selected into a memory context. Contexts made with a
// window report to the global surfaceChanges, which keeps adding up until a test assigns {} to it,
// so a test clears it before the drawing it measures. Pens and brushes are selected out of a
// context before they are deleted.
constexpr Color Bg = 0x123456;
constexpr Color Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;

// A colour surface with a context drawing on all of it.
struct Canvas {
    // Declared before dc because members are initialised in declaration order and the context is
    // given the address of s.
    Surface s;
    Dc* dc;
    // Origin (0, 0) and a clip as large as the surface make drawing coordinates equal to surface
    // coordinates, so tests can compare the two directly.
    Canvas(int w, int h, Color fill = Bg) : s(w, h, fill), dc(makeWindowDc(nullptr, &s, {0, 0}, {0, 0, w, h})) {}
    ~Canvas() { freeDc(dc); }
    // One row as text: '#' for c, '.' for the fill, '?' for anything else.
    std::string row(int y, Color c = Red) const {
        std::string out;
        // c is tested before the fill, and any third colour shows as '?', so a wrongly coloured
        // pixel can't pass for an untouched one.
        for (int x = 0; x < s.width; ++x) out += s.at(x, y) == c ? '#' : s.at(x, y) == Bg ? '.' : '?';
        return out;
    }
};

// A memory context holding a picture, released with the picture.
struct Picture {
    Bitmap* bm;
    Dc* dc;
    // The bitmap the context held before b was selected. The destructor needs it to take b out
    // again.
    Bitmap* old;
    explicit Picture(Bitmap* b) : bm(b), dc(createMemoryDc(nullptr)), old(selectBitmap(dc, b)) {}
    ~Picture() {
        // Selecting the first bitmap back comes before the deletions, so bm is no longer in use by
        // the context when it is deleted.
        selectBitmap(dc, old);
        deleteDc(dc);
        deleteBitmap(bm);
    }
};

// 4x1: clear, set, clear, set.
const uint8_t stripeBits[] = {0x0A};

// Ten pixels need two bytes a row. In row 0, 0x01 sets x = 0 and bit 1 of the second byte sets x =
// 8 + 1 = 9. In row 1, 0xFE sets x = 1..7 and bit 0 of the next byte sets x = 8.
TEST(Bitmap, XbmBitsAreLsbFirstWithRowsPaddedToBytes) {
    // 10 wide, 2 rows: row 0 sets x = 0 and x = 9, row 1 sets x = 1..8.
    const uint8_t bits[] = {0x01, 0x02, 0xFE, 0x01};
    Bitmap* bm = createMonoBitmap(10, 2, bits);
    ASSERT_NE(bm, nullptr);
    EXPECT_TRUE(bm->mono);
    EXPECT_EQ(bitmapSize(bm).cx, 10);
    std::string rows;
    for (int y = 0; y < 2; ++y) {
        // A monochrome surface still stores whole colours: a set bit reads as White and a clear
        // one as 0. Anything else would show as '?'.
        for (int x = 0; x < 10; ++x) rows += bm->surface.at(x, y) == White ? '1' : bm->surface.at(x, y) == 0 ? '0' : '?';
        rows += '|';
    }
    EXPECT_EQ(rows, "1000000001|0111111110|");
    deleteBitmap(bm);
}

// The kind of bitmap depends on what the context draws on at that moment. The memory context is
// made from a colour one yet first yields a monochrome bitmap, and yields a colour one only after
// a colour picture is selected into it.
TEST(Bitmap, CompatibleBitmapFollowsTheContextsSurface) {
    Canvas c(4, 4);
    Bitmap* colour = createCompatibleBitmap(c.dc, 3, 2);
    EXPECT_FALSE(colour->mono);
    EXPECT_EQ(colour->surface.at(2, 1), 0u);
    Dc* mem = createMemoryDc(c.dc);  // starts with a one-pixel monochrome picture
    Bitmap* mono = createCompatibleBitmap(mem, 3, 2);
    EXPECT_TRUE(mono->mono);
    // selectBitmap returns the picture it replaces, so a width of 1 shows that the starting
    // picture was still selected.
    EXPECT_EQ(bitmapSize(selectBitmap(mem, colour)).cx, 1);
    Bitmap* again = createCompatibleBitmap(mem, 1, 1);
    EXPECT_FALSE(again->mono);
    // The colour bitmap is still selected here, so the context goes first and the bitmaps after
    // it.
    deleteDc(mem);
    for (Bitmap* b : {colour, mono, again}) deleteBitmap(b);
}

// A clear source bit becomes the text colour and a set bit the background colour; the raster op
// then combines that colour with the destination. onClear and onSet are the final pixels for the
// two kinds of bit.
struct RopCase {
    const char* name;
    Rop rop;
    Color text, bk;
    Color onClear, onSet;  // results over Bg
};
// Paint turns a clear bit into 0x123456 | 0xFF0000 = 0xFF3456, while a black bk leaves the
// destination alone at set bits. And with Green gives 0x123456 & 0x00FF00 = 0x003400, and a white
// bk leaves the destination alone. Blackness and whiteness ignore both colours.
const RopCase ropCases[] = {
    {"copy", Rop::Copy, Red, Green, Red, Green},
    {"paint on black bk", Rop::Paint, Red, 0x000000, Bg | Red, Bg},
    {"and black shape", Rop::And, 0x000000, White, 0x000000, Bg},
    {"and coloured shape", Rop::And, Green, White, Bg & Green, Bg},
    {"blackness", Rop::Blackness, Red, Green, 0x000000, 0x000000},
    {"whiteness", Rop::Whiteness, Red, Green, White, White},
};

TEST(BitBlt, MonoPictureOntoColourSurfaceForEachRasterOp) {
    for (const RopCase& rc : ropCases) {
        SCOPED_TRACE(rc.name);
        // The 4x1 picture goes to (1, 1) on a 6x3 canvas, which leaves a border one pixel wide on
        // every side. The checks after the loop use it to catch writes outside the target.
        Canvas c(6, 3);
        Picture pic(createMonoBitmap(4, 1, stripeBits));
        setTextColor(c.dc, rc.text);
        setBkColor(c.dc, rc.bk);
        EXPECT_TRUE(bitBlt(c.dc, 1, 1, 4, 1, pic.dc, 0, 0, rc.rop));
        const Color want[] = {rc.onClear, rc.onSet, rc.onClear, rc.onSet};
        for (int x = 0; x < 4; ++x) EXPECT_EQ(c.s.at(1 + x, 1), want[x]) << "x=" << x;
        EXPECT_EQ(c.row(0), "......");
        EXPECT_EQ(c.s.at(0, 1), Bg);
        EXPECT_EQ(c.s.at(5, 1), Bg);
        EXPECT_EQ(c.row(2), "......");
    }
}

TEST(BitBlt, ColourToColourAndColourToMono) {
    Canvas src(3, 1);
    src.s.at(0, 0) = Red;
    src.s.at(2, 0) = Blue;
    // Filled with 0, which no source pixel has, so the comparison passes only if all three pixels
    // were copied.
    Canvas dst(3, 1, 0);
    EXPECT_TRUE(bitBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, Rop::Copy));
    EXPECT_EQ(dst.s.pixels, src.s.pixels);

    // Pixels of the source's background colour become set, the others clear.
    Picture mask(createMonoBitmap(3, 1, nullptr));
    // The background colour is set on the source context, not on the mask. The source row is Red,
    // Bg, Blue, so only the middle pixel matches and turns White.
    setBkColor(src.dc, Bg);
    EXPECT_TRUE(bitBlt(mask.dc, 0, 0, 3, 1, src.dc, 0, 0, Rop::Copy));
    EXPECT_EQ(mask.bm->surface.at(0, 0), 0u);
    EXPECT_EQ(mask.bm->surface.at(1, 0), White);
    EXPECT_EQ(mask.bm->surface.at(2, 0), 0u);

    // Mono to mono copies the bits as they are.
    Picture copy(createMonoBitmap(3, 1, nullptr));
    EXPECT_TRUE(bitBlt(copy.dc, 0, 0, 3, 1, mask.dc, 0, 0, Rop::Copy));
    EXPECT_EQ(copy.bm->surface.pixels, mask.bm->surface.pixels);
}

TEST(BitBlt, ClipsToTheDestinationAndToTheSource) {
    // Clear bits take the text colour, so with all bits clear every pixel that is really copied
    // turns Red. A width of 4 fits in one byte a row, hence four bytes for four rows.
    const uint8_t allClear[] = {0, 0, 0, 0};
    struct Case {
        int x, y, w, h, sx, sy;
        const char* row0;
        const char* row1;
    } cases[] = {
        {-2, 0, 4, 1, 0, 0, "##....", "......"},   // left edge
        {4, 1, 4, 1, 0, 0, "......", "....##"},    // right edge
        {0, -1, 2, 4, 0, 0, "##....", "##...."},   // top edge; the source has 4 rows
        {1, 0, 8, 1, 2, 0, ".##...", "......"},    // source is 4 wide: only 2 columns from sx = 2
        {0, 0, 3, 1, -1, 0, ".##...", "......"},   // source starts left of the picture
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " from " << k.sx);
        Canvas c(6, 2);
        Picture pic(createMonoBitmap(4, 4, allClear));
        setTextColor(c.dc, Red);
        // A copy that is partly clipped away still counts as a success.
        EXPECT_TRUE(bitBlt(c.dc, k.x, k.y, k.w, k.h, pic.dc, k.sx, k.sy, Rop::Copy));
        EXPECT_EQ(c.row(0), k.row0);
        EXPECT_EQ(c.row(1), k.row1);
    }
}

// Both directions are tried because a plain loop is wrong in one of them. Copying 1 2 3 4 5 one to
// the right from the left end would spread the first value and give 1 1 1 1 1; copying to the left
// from the right end would spread the last value in the same way.
TEST(BitBlt, OverlappingCopyOnOneSurface) {
    Canvas c(5, 1);
    for (int x = 0; x < 5; ++x) c.s.at(x, 0) = Color(x + 1);
    EXPECT_TRUE(bitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, Rop::Copy));
    EXPECT_EQ(c.s.pixels, (std::vector<Color>{1, 1, 2, 3, 4}));
    EXPECT_TRUE(bitBlt(c.dc, 0, 0, 4, 1, c.dc, 1, 0, Rop::Copy));
    EXPECT_EQ(c.s.pixels, (std::vector<Color>{1, 2, 3, 4, 4}));
}

// Whiteness never reads a source, so null is accepted for it. Copy with a null source returns
// false and must leave the destination untouched.
TEST(BitBlt, NeedsASourceExceptForBlacknessAndWhiteness) {
    Canvas c(2, 1);
    EXPECT_FALSE(bitBlt(c.dc, 0, 0, 2, 1, nullptr, 0, 0, Rop::Copy));
    EXPECT_EQ(c.row(0), "..");
    EXPECT_TRUE(bitBlt(c.dc, 0, 0, 2, 1, nullptr, 0, 0, Rop::Whiteness));
    EXPECT_EQ(c.row(0, White), "##");
}

// A view copies its whole frame each time; only what differs is damage.
TEST(WindowDc, ACopyReportsOnlyThePixelsThatDiffer) {
    Surface onWindow(20, 20, Bg), frame(20, 20, Bg);
    // The test's markSurfaceChanged only records the pointer, so any non-null value can serve as
    // the window.
    auto* wnd = reinterpret_cast<Wnd*>(0x1234);
    // The origin is (2, 1) and the clip ends at (20, 20), which leaves 18 by 19 visible pixels,
    // exactly the size copied below.
    Dc* dc = makeWindowDc(wnd, &onWindow, {2, 1}, {2, 1, 20, 20});
    Dc* src = makeWindowDc(nullptr, &frame, {0, 0}, {0, 0, 20, 20});
    surfaceChanges = {};
    EXPECT_TRUE(bitBlt(dc, 0, 0, 18, 19, src, 0, 0, Rop::Copy));
    EXPECT_TRUE(surfaceChanges.area.empty()) << "nothing differs";
    frame.at(3, 4) = Red;
    frame.at(12, 15) = Green;
    frame.at(7, 4) = Blue;
    frame.at(17, 15) = Blue;  // the last column copied
    EXPECT_TRUE(bitBlt(dc, 0, 0, 18, 19, src, 0, 0, Rop::Copy));
    // Frame (x, y) lands at (x + 2, y + 1).
    const Rect area = surfaceChanges.area;
    // The changed frame pixels (3, 4), (7, 4), (12, 15) and (17, 15) land at (5, 5), (9, 5), (14,
    // 16) and (19, 16). Right and bottom are exclusive, so the union is 5, 5, 20, 17.
    EXPECT_EQ(area.left, 5);
    EXPECT_EQ(area.top, 5);
    EXPECT_EQ(area.right, 20);
    EXPECT_EQ(area.bottom, 17);
    EXPECT_EQ(onWindow.at(5, 5), Red);
    EXPECT_EQ(onWindow.at(14, 16), Green);
    EXPECT_EQ(onWindow.at(9, 5), Blue);
    // Checks the whole visible part, so a pixel that was wrongly skipped as unchanged would show
    // up here.
    for (int y = 1; y < 20; ++y)
        for (int x = 2; x < 20; ++x) EXPECT_EQ(onWindow.at(x, y), frame.at(x - 2, y - 1)) << x << "," << y;
    // A change in every row, reported in more than one piece, none of them lost.
    for (int i = 0; i < 18; ++i) frame.at(i, i) = White;
    // Needed because the area only grows: the rectangles of the previous copy would otherwise stay
    // in the union.
    surfaceChanges = {};
    EXPECT_TRUE(bitBlt(dc, 0, 0, 18, 19, src, 0, 0, Rop::Copy));
    EXPECT_GE(surfaceChanges.count, 2);
    // The diagonal (0, 0)..(17, 17) lands on (2, 1)..(19, 18), so the union ends at 20 and 19.
    EXPECT_EQ(surfaceChanges.area.left, 2);
    EXPECT_EQ(surfaceChanges.area.top, 1);
    EXPECT_EQ(surfaceChanges.area.right, 20);
    EXPECT_EQ(surfaceChanges.area.bottom, 19);
    freeDc(src);
    freeDc(dc);
}

// Rows wider than the comparison's blocks: a difference at either edge of a
// block, in the tail, or two far apart is found, copied and reported exactly.
TEST(WindowDc, ACopyFindsDifferencesAnywhereInAWideRow) {
    struct Case {
        std::vector<int> columns;
        int left, right;
    };
    // Columns 31, 32, 63 and 64 lie on either side of multiples of 32, and 0 and 99 are the ends
    // of the row. A single changed column x must give left = x and right = x + 1. The pairs check
    // the union only: 40 and 70 give 40..71 whether they are reported as one rectangle or two.
    const Case cases[] = {{{0}, 0, 1},     {{31}, 31, 32},     {{32}, 32, 33},   {{63}, 63, 64},
                          {{64}, 64, 65},  {{99}, 99, 100},    {{40, 70}, 40, 71}, {{5, 95}, 5, 96}};
    auto* wnd = reinterpret_cast<Wnd*>(0x1234);
    for (const Case& k : cases) {
        Surface onWindow(100, 1, Bg), frame(100, 1, Bg);
        for (int x : k.columns) frame.at(x, 0) = Red;
        Dc* dc = makeWindowDc(wnd, &onWindow, {0, 0}, {0, 0, 100, 1});
        Dc* src = makeWindowDc(nullptr, &frame, {0, 0}, {0, 0, 100, 1});
        surfaceChanges = {};
        EXPECT_TRUE(bitBlt(dc, 0, 0, 100, 1, src, 0, 0, Rop::Copy));
        EXPECT_EQ(surfaceChanges.area.left, k.left) << k.columns[0];
        EXPECT_EQ(surfaceChanges.area.right, k.right) << k.columns[0];
        EXPECT_EQ(onWindow.pixels, frame.pixels) << k.columns[0];
        freeDc(src);
        freeDc(dc);
    }
}

// Objects apart are reported as rectangles apart, each exactly its own
// pixels; differences closer than a short gap in a row share one.
TEST(WindowDc, ACopyReportsSeparateObjectsSeparately) {
    Surface onWindow(120, 40, Bg), frame(120, 40, Bg);
    // Right and bottom are exclusive, as in Rect, so the numbers of each call can be compared
    // directly with a reported rectangle.
    auto fill = [&frame](int l, int t, int r, int b) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) frame.at(x, y) = Red;
    };
    fill(5, 2, 10, 7);     // two objects in the same rows, far apart
    fill(90, 2, 95, 7);
    // Nine unchanged pixels lie between these two, few enough for them to be reported together as
    // 40..51. The objects at 5 and 90 are far enough apart to stay separate.
    fill(40, 20, 41, 21);  // two pixels ten apart in one row
    fill(50, 20, 51, 21);
    fill(5, 30, 10, 34);   // below the first, rows apart
    auto* wnd = reinterpret_cast<Wnd*>(0x1234);
    Dc* dc = makeWindowDc(wnd, &onWindow, {0, 0}, {0, 0, 120, 40});
    Dc* src = makeWindowDc(nullptr, &frame, {0, 0}, {0, 0, 120, 40});
    surfaceChanges = {};
    EXPECT_TRUE(bitBlt(dc, 0, 0, 120, 40, src, 0, 0, Rop::Copy));
    // A set, because the order of the reports doesn't matter. It would also hide a rectangle
    // reported twice, so the number of rectangles is compared separately.
    std::set<std::array<int, 4>> reported;
    for (const Rect& r : surfaceChanges.rects) reported.insert({r.left, r.top, r.right, r.bottom});
    const std::set<std::array<int, 4>> expected{{5, 2, 10, 7}, {90, 2, 95, 7}, {40, 20, 51, 21}, {5, 30, 10, 34}};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(surfaceChanges.rects.size(), expected.size());
    EXPECT_EQ(onWindow.pixels, frame.pixels);
    freeDc(src);
    freeDc(dc);
}

TEST(WindowDc, DrawsAtTheOriginClippedToTheClipAndReportsTheChange) {
    Surface s(10, 10, Bg);
    auto* wnd = reinterpret_cast<Wnd*>(0x1234);
    // The clip is in surface coordinates and the origin is its top left corner, so the drawable
    // part is x = 2..5 and y = 3..4.
    Dc* dc = makeWindowDc(wnd, &s, {2, 3}, {2, 3, 6, 5});
    surfaceChanges = {};
    // hollow is false, so the brush paints. It is a plain local that no create function made, so
    // it isn't deleted.
    const Brush red{false, Red};
    fillRect(dc, {-5, -5, 100, 100}, &red);
    EXPECT_GE(surfaceChanges.count, 1);
    EXPECT_EQ(surfaceChanges.last, wnd);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(s.at(x, y), x >= 2 && x < 6 && y >= 3 && y < 5 ? Red : Bg) << x << "," << y;
    setPixel(dc, 0, 0, Blue);
    EXPECT_EQ(s.at(2, 3), Blue);
    EXPECT_EQ(getPixel(dc, 0, 0), Blue);
    // Drawing x = 4 is surface x = 2 + 4 = 6, the exclusive right edge of the clip. The result has
    // its top byte set, so it can't be mistaken for White, which is 0xFFFFFF.
    EXPECT_EQ(getPixel(dc, 4, 0), 0xFFFFFFFFu);  // outside the clip
    setPixel(dc, 4, 0, Blue);
    EXPECT_EQ(s.at(6, 3), Bg);
    freeDc(dc);
}

// The line runs from 0 to 19 and leaves out 19 in every style. Dot paints every even x. Dash
// paints six pixels and skips two: 0..5, 8..13, then 16..18, where the line ends. Gaps keep the
// fill colour instead of being painted with a background colour.
TEST(Lines, PenStylesAndTheExcludedEndPoint) {
    struct Case {
        PenStyle style;
        const char* row;
    } cases[] = {
        {PenStyle::Solid, "###################."},
        {PenStyle::Dot, "#.#.#.#.#.#.#.#.#.#."},
        {PenStyle::Dash, "######..######..###."},
        {PenStyle::Null, "...................."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.style));
        Canvas c(20, 1);
        Pen* pen = createPen(k.style, 0, Red);
        Pen* old = selectPen(c.dc, pen);
        moveTo(c.dc, 0, 0);
        lineTo(c.dc, 19, 0);
        EXPECT_EQ(c.row(0), k.row);
        selectPen(c.dc, old);
        deletePen(pen);
    }
}

// The first line moves the position to (0, 0) without painting it. That pixel appears in row 0
// only because the second line starts there, and (0, 2) stays clear as the second line's own end.
TEST(Lines, DiagonalsStepBothWaysAndThePositionMoves) {
    Canvas c(4, 4);
    Pen* pen = createPen(PenStyle::Solid, 0, Red);
    selectPen(c.dc, pen);
    moveTo(c.dc, 3, 3);
    lineTo(c.dc, 0, 0);  // draws (3,3) (2,2) (1,1)
    lineTo(c.dc, 0, 2);  // continues from (0,0): (0,0) (0,1)
    EXPECT_EQ(c.row(0), "#...");
    EXPECT_EQ(c.row(1), "##..");
    EXPECT_EQ(c.row(2), "..#.");
    EXPECT_EQ(c.row(3), "...#");
    // The stock pen replaces the created one, so the context isn't left holding a deleted pen.
    selectPen(c.dc, stockPen(Stock::BlackPen));
    deletePen(pen);
}

// Both ends lie outside the surface. The line must still cross all four columns, neither being
// dropped nor writing outside the row.
TEST(Lines, ClippedAtTheEdges) {
    Canvas c(4, 1);
    Pen* pen = createPen(PenStyle::Solid, 0, Red);
    selectPen(c.dc, pen);
    moveTo(c.dc, -10, 0);
    lineTo(c.dc, 10, 0);
    EXPECT_EQ(c.row(0), "####");
    selectPen(c.dc, stockPen(Stock::BlackPen));
    deletePen(pen);
}

TEST(Rectangles, OutlineFillAndFrame) {
    Canvas c(6, 5);
    Pen* pen = createPen(PenStyle::Solid, 0, Red);
    Brush* brush = createSolidBrush(Green);
    selectPen(c.dc, pen);
    selectBrush(c.dc, brush);
    // The outline takes x = 0 and 4 and y = 0 and 3; the brush fills only x = 1..3 and y = 1..2
    // inside it.
    rectangle(c.dc, 0, 0, 5, 4);  // right and bottom exclusive
    const char* want[] = {"#####.", "#GGG#.", "#GGG#.", "#####.", "......"};
    for (int y = 0; y < 5; ++y) {
        std::string r = c.row(y);
        for (int x = 0; x < 6; ++x)
            if (c.s.at(x, y) == Green) r[x] = 'G';
        EXPECT_EQ(r, want[y]) << "y=" << y;
    }

    // A hollow brush leaves the inside; a null pen fills the whole rectangle.
    Canvas h(4, 3);
    selectPen(h.dc, pen);
    selectBrush(h.dc, stockBrush(Stock::NullBrush));
    rectangle(h.dc, 0, 0, 4, 3);
    EXPECT_EQ(h.row(1), "#..#");
    selectPen(h.dc, stockPen(Stock::NullPen));
    selectBrush(h.dc, brush);
    rectangle(h.dc, 1, 1, 3, 2);
    EXPECT_EQ(h.row(1, Green), "?##?");  // '?': the red outline beside it stays

    // The two-by-two torpedo: all four pixels are outline; a one-pixel
    // rectangle is its single corner.
    Canvas t(3, 3);
    selectPen(t.dc, pen);
    rectangle(t.dc, 0, 0, 2, 2);
    EXPECT_EQ(t.row(0), "##.");
    EXPECT_EQ(t.row(1), "##.");
    EXPECT_EQ(t.row(2), "...");
    rectangle(t.dc, 2, 2, 3, 3);
    EXPECT_EQ(t.row(2), "..#");

    Canvas f(4, 4);
    // frameRect draws its outline with a brush and not with the selected pen. The bottom, 3, is
    // exclusive, so row 2 is the last one drawn.
    frameRect(f.dc, {0, 0, 4, 3}, brush);
    EXPECT_EQ(f.row(0, Green), "####");
    EXPECT_EQ(f.row(1, Green), "#..#");
    EXPECT_EQ(f.row(2, Green), "####");
    EXPECT_EQ(f.row(3, Green), "....");
    // Filling with a hollow brush must change nothing, so the frame drawn above is still there.
    fillRect(f.dc, {0, 0, 4, 4}, stockBrush(Stock::NullBrush));
    EXPECT_EQ(f.row(1, Green), "#..#");

    // The pen was selected into c, h and t, and the brush into c and h, so all three give them up
    // before the deletions. f only received the brush as an argument and never held it.
    for (Canvas* k : {&c, &h, &t}) {
        selectPen(k->dc, stockPen(Stock::BlackPen));
        selectBrush(k->dc, stockBrush(Stock::WhiteBrush));
    }
    deletePen(pen);
    deleteBrush(brush);
}

// The outline is 16 pixels long and every second one is painted, counted on from (0, 0) round the
// corners. (4, 0) is number 4 and painted, (4, 1) is number 5 and skipped, (4, 2) is number 6 and
// painted. Starting again at each corner would paint neighbouring pixels.
TEST(Rectangles, DottedOutlineKeepsItsPatternRoundTheCorners) {
    Canvas c(5, 5);
    Pen* pen = createPen(PenStyle::Dot, 0, Red);
    selectPen(c.dc, pen);
    selectBrush(c.dc, stockBrush(Stock::NullBrush));
    rectangle(c.dc, 0, 0, 5, 5);
    EXPECT_EQ(c.row(0), "#.#.#");
    EXPECT_EQ(c.row(1), ".....");
    EXPECT_EQ(c.row(2), "#...#");
    EXPECT_EQ(c.row(4), "#.#.#");
    selectPen(c.dc, stockPen(Stock::BlackPen));
    deletePen(pen);
}

// The light fill covers x = 0..1 and the dark one then x = 1, so the black at x = 1 comes from the
// dark brush and not from the initial state. x = 2 is never painted and stays clear.
TEST(MonoSurface, ColoursBecomeBlackOrWhite) {
    Picture pic(createMonoBitmap(3, 1, nullptr));
    const Brush light{false, 0xC0C0C0}, dark{false, 0x400000};
    fillRect(pic.dc, {0, 0, 2, 1}, &light);
    fillRect(pic.dc, {1, 0, 2, 1}, &dark);
    EXPECT_EQ(pic.bm->surface.at(0, 0), White);
    EXPECT_EQ(pic.bm->surface.at(1, 0), 0u);
    EXPECT_EQ(pic.bm->surface.at(2, 0), 0u);
}

TEST(Objects, FailedHandlesAreNotSelectedAndStockObjectsSurviveDeletion) {
    Canvas c(1, 1);
    Pen* pen = c.dc->pen;
    // A null handle is what a failed create function returns. Selecting it returns null and keeps
    // the current pen, so the context has a usable one at all times.
    EXPECT_EQ(selectPen(c.dc, nullptr), nullptr);
    EXPECT_EQ(c.dc->pen, pen);
    // Stock objects are shared, so deleting them must have no effect. The checks below read them
    // afterwards.
    deletePen(stockPen(Stock::BlackPen));
    deleteBrush(stockBrush(Stock::WhiteBrush));
    EXPECT_EQ(stockBrush(Stock::WhiteBrush)->color, White);
    EXPECT_EQ(stockBrush(Stock::LightGreyBrush)->color, 0xC0C0C0u);
    EXPECT_TRUE(stockBrush(Stock::NullBrush)->hollow);
    EXPECT_EQ(stockPen(Stock::NullPen)->style, PenStyle::Null);
}

// Each kind counts what its create functions made until it is deleted; the
// stock objects, the system font and null handles count nothing.
TEST(Objects, LiveCountsFollowCreateAndDelete) {
    // make and release go through void pointers so that one loop can handle all four kinds.
    // releaseUncounted deletes things that must leave the count as it is.
    struct Case {
        ObjectKind kind;
        std::function<void*()> make;
        std::function<void(void*)> release;
        std::function<void()> releaseUncounted;
    };
    const Case cases[] = {
        {ObjectKind::Pen, [] { return createPen(PenStyle::Dot, 1, Red); }, [](void* p) { deletePen(static_cast<Pen*>(p)); },
         [] {
             deletePen(stockPen(Stock::WhitePen));
             deletePen(nullptr);
         }},
        {ObjectKind::Brush, [] { return createSolidBrush(Red); }, [](void* b) { deleteBrush(static_cast<Brush*>(b)); },
         [] {
             deleteBrush(stockBrush(Stock::GreyBrush));
             deleteBrush(nullptr);
         }},
        {ObjectKind::Font, [] { return createFont("Courier New", 12); },
         [](void* f) { deleteFont(static_cast<Font*>(f)); },
         [] {
             deleteFont(systemFont());
             deleteFont(nullptr);
         }},
        {ObjectKind::Bitmap, [] { return createCompatibleBitmap(nullptr, 4, 4); },
         [](void* b) { deleteBitmap(static_cast<Bitmap*>(b)); },
         [] {
             // The picture a memory context starts with; the one selected to get it is made and deleted.
             Dc* mem = createMemoryDc(nullptr);
             Bitmap* own = createCompatibleBitmap(nullptr, 1, 1);
             Bitmap* first = selectBitmap(mem, own);
             // The starting picture belongs to the context and isn't counted. It is selected again
             // on the next line, so this call must leave it usable.
             deleteBitmap(first);
             selectBitmap(mem, first);
             deleteBitmap(own);
             deleteBitmap(nullptr);
             deleteDc(mem);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Counts are compared with this value and not with zero, because objects made elsewhere
        // may still be alive.
        const int start = liveObjects(c.kind);
        void* a = c.make();
        void* b = c.make();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(liveObjects(c.kind), start + 2);
        c.release(a);
        // Runs while b is still alive, so a wrong decrease would show as start instead of start +
        // 1.
        c.releaseUncounted();
        EXPECT_EQ(liveObjects(c.kind), start + 1);
        c.release(b);
        EXPECT_EQ(liveObjects(c.kind), start);
    }
    const int bitmaps = liveObjects(ObjectKind::Bitmap);
    // A width of 0 gives no bitmap, and a failed creation must not be counted.
    EXPECT_EQ(createMonoBitmap(0, 4, nullptr), nullptr);
    EXPECT_EQ(createFont("Courier New", 0), nullptr);
    EXPECT_EQ(liveObjects(ObjectKind::Bitmap), bitmaps);
}

TEST(Rects, IntersectAndUnite) {
    const Rect a{0, 0, 10, 10}, b{5, 5, 20, 8}, far{30, 30, 40, 40};
    // The larger left and top and the smaller right and bottom: 5, 5, 10, 8.
    const Rect i = intersect(a, b);
    EXPECT_EQ((std::vector<int>{i.left, i.top, i.right, i.bottom}), (std::vector<int>{5, 5, 10, 8}));
    EXPECT_TRUE(intersect(a, far).empty());
    const Rect u = unite(a, b);
    EXPECT_EQ((std::vector<int>{u.left, u.top, u.right, u.bottom}), (std::vector<int>{0, 0, 20, 10}));
    // An empty rectangle adds nothing. If it counted as a point at (0, 0), the result would start
    // at 0, 0 and not at 5, 5. surfaceChanges.area depends on this, as it starts out empty.
    const Rect e = unite(Rect{}, b);
    EXPECT_EQ((std::vector<int>{e.left, e.top, e.right, e.bottom}), (std::vector<int>{5, 5, 20, 8}));
}

}  // namespace
