// Line rings: wrap, cuts at the row width, empty lines, handles, and the
// painted result, oldest line at the top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/client/rings.h"
#include "text/ringbuf.h"
#include "text/screen_text.h"

namespace {

using qbxtext::SixByTen;

// Rows are painted black on white, so red left in a bitmap marks pixels the ring never touched.
constexpr plat::Color Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000;

// The rings are shared by the whole program and their handles run out after ten, so each test
// resets them before and after itself to start again at handle 0.
class Ring : public ::testing::Test {
protected:
    void SetUp() override {
        qbxtest::resetRings();
        // The measuring calls below select this font, so a missing font file has to stop the test
        // here.
        ASSERT_NE(SixByTen(), nullptr);
        lh = qbxtext::LineHeight(SixByTen());
        cw = qbxtext::CharWidth(SixByTen());
        ASSERT_GT(lh, 0);
        ASSERT_GT(cw, 0);
    }
    void TearDown() override { qbxtest::resetRings(); }

    // Paints the ring at (x, y) onto a red bitmap wide enough for 100 characters.
    plat::Surface Paint(int16_t handle, int16_t x, int16_t y, int rowsShown) {
        plat::Dc* mem = plat::createMemoryDc(nullptr);
        // Leaves 20 columns free to the right of an 80-column ring and 5 pixels below the rows, so
        // that drawing too far shows up against the red.
        plat::Bitmap* bm = qbxtext::ColorBitmap(x + 100 * cw, y + rowsShown * lh + 5);
        plat::selectBitmap(mem, bm);
        plat::Brush red{false, Red};
        plat::fillRect(mem, {0, 0, bm->surface.width, bm->surface.height}, &red);
        RedrawRing(handle, mem, SixByTen(), x, y);
        // The pixels are copied out before the DC and its bitmap are deleted, so the result
        // doesn't depend on either.
        plat::Surface copy = *plat::dcSurface(mem);
        plat::deleteDc(mem);
        plat::deleteBitmap(bm);
        return copy;
    }

    // The painted rows, top to bottom, each as wide as the ring.
    void ExpectRows(const plat::Surface& s, int16_t x, int16_t y, const std::vector<std::string>& rows,
                    int columns) {
        // Short rows are padded to the full width, so an empty string stands for a painted blank
        // row, not for an untouched one.
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_TRUE(qbxtext::ShowsLine(s, SixByTen(), x, y + int(i) * lh, rows[i], columns, Black, White))
                << "row " << i << " should read \"" << rows[i] << "\"";
    }

    int lh = 0, cw = 0;
};

std::vector<std::string> Blanks(int n) { return std::vector<std::string>(size_t(n), ""); }

TEST_F(Ring, NewRingPaintsBlankRowsOverOldPixelsAndNothingBeyond) {
    int16_t h = CreateRingBuffer(10, 80);
    ASSERT_EQ(h, 0);
    // Starting at (3, 4) instead of the corner shows that the ring honours the offset and leaves
    // the pixels above it alone.
    plat::Surface s = Paint(h, 3, 4, 10);
    EXPECT_EQ(qbxtext::CountNot(s, {3, 4, 3 + 80 * cw, 4 + 10 * lh}, White), 0);
    // Right of the 80 columns and below the ten rows the old pixels stay.
    EXPECT_EQ(qbxtext::CountNot(s, {3 + 80 * cw, 0, s.width, s.height}, Red), 0);
    EXPECT_EQ(qbxtext::CountNot(s, {0, 4 + 10 * lh, s.width, s.height}, Red), 0);
    EXPECT_EQ(qbxtext::CountNot(s, {0, 0, s.width, 4}, Red), 0);
}

TEST_F(Ring, LinesAppearBelowBlankRowsInInsertionOrder) {
    int16_t h = CreateRingBuffer(10, 80);
    InsertRingCstr(h, "first line");
    InsertRingCstr(h, "second line");
    InsertRingCstr(h, "third line");
    // Ten rows less three lines leaves seven blank ones on top.
    std::vector<std::string> rows = Blanks(7);
    rows.insert(rows.end(), {"first line", "second line", "third line"});
    ExpectRows(Paint(h, 0, 0, 10), 0, 0, rows, 80);
}

TEST_F(Ring, EleventhLineOverwritesTheOldest) {
    int16_t h = CreateRingBuffer(10, 80);
    std::vector<std::string> rows;
    for (int i = 1; i <= 11; ++i) {
        std::string line = "line " + std::to_string(i);
        InsertRingCstr(h, line.c_str());
        if (i > 1) rows.push_back(line);
    }
    ExpectRows(Paint(h, 0, 0, 10), 0, 0, rows, 80);
}

TEST_F(Ring, LinesAreCutAtTheRowWidth) {
    int16_t h = CreateRingBuffer(2, 80);
    // A C string and a length-prefixed one, both longer than the row, take different insert calls
    // and must be cut alike.
    std::string longC;
    for (int i = 0; i < 100; ++i) longC += char('A' + i % 26);
    InsertRingCstr(h, longC.c_str());
    // Length byte 200 and 200 characters: only the first 80 are kept.
    std::vector<uint8_t> longP{200};
    for (int i = 0; i < 200; ++i) longP.push_back(uint8_t('a' + i % 26));
    InsertRingPstr(h, longP.data());
    plat::Surface s = Paint(h, 0, 0, 2);
    ExpectRows(s, 0, 0, {longC.substr(0, 80), std::string(longP.begin() + 1, longP.begin() + 81)}, 80);
    EXPECT_EQ(qbxtext::CountNot(s, {80 * cw, 0, s.width, s.height}, Red), 0);
}

// The prefix says 3, so 'd' and 'e' must not appear although they follow directly in memory.
TEST_F(Ring, LengthPrefixedLineTakesOnlyItsCount) {
    int16_t h = CreateRingBuffer(1, 80);
    const uint8_t text[] = {3, 'a', 'b', 'c', 'd', 'e'};
    InsertRingPstr(h, text);
    ExpectRows(Paint(h, 0, 0, 1), 0, 0, {"abc"}, 80);
}

TEST_F(Ring, EmptyLinesStillTakeARow) {
    int16_t h = CreateRingBuffer(4, 20);
    // A count of 0 with a character behind it: the 'x' must not be read.
    const uint8_t empty[] = {0, 'x'};
    InsertRingCstr(h, "one");
    InsertRingCstr(h, "");
    InsertRingPstr(h, empty);
    InsertRingCstr(h, "four");
    ExpectRows(Paint(h, 0, 0, 4), 0, 0, {"one", "", "", "four"}, 20);
    // The ring is full, so "five" drops "one", and both empty lines move up as rows of their own.
    InsertRingCstr(h, "five");
    ExpectRows(Paint(h, 0, 0, 4), 0, 0, {"", "", "four", "five"}, 20);
}

// Deleting every odd handle frees no number: the next ring still gets i + 1, and after ten the
// answer is -1.
TEST_F(Ring, HandlesAreHandedOutInOrderAndNeverReused) {
    for (int16_t i = 0; i < 10; ++i) {
        EXPECT_EQ(CreateRingBuffer(3, 7), i);
        if (i % 2) DeleteRingBuffer(i);
    }
    EXPECT_EQ(CreateRingBuffer(3, 7), -1);
    // The failed creation leaves the rings that still exist with their sizes.
    EXPECT_EQ(GetRingRows(0), 3);
    EXPECT_EQ(GetRingColumns(0), 7);
    EXPECT_EQ(GetRingRows(1), 0);  // deleted
}

TEST_F(Ring, HandlesThatNameNoRingDoNothing) {
    int16_t h = CreateRingBuffer(2, 10);
    // One handle below the range, one just past the last valid 9, and one inside it that was never
    // created.
    for (int16_t bad : {int16_t(-1), int16_t(10), int16_t(h + 1)}) {
        EXPECT_EQ(GetRingRows(bad), 0) << bad;
        EXPECT_EQ(GetRingColumns(bad), 0) << bad;
        InsertRingCstr(bad, "x");
        const uint8_t p[] = {1, 'x'};
        InsertRingPstr(bad, p);
        plat::Surface s = Paint(bad, 0, 0, 2);
        // A bitmap still wholly red means that the redraw painted nothing, not even blank rows.
        EXPECT_EQ(qbxtext::CountNot(s, {0, 0, s.width, s.height}, Red), 0) << bad;
        DeleteRingBuffer(bad);
    }
    // The one real ring has to survive all the calls with bad handles, the deletes included.
    EXPECT_EQ(GetRingRows(h), 2);
}

TEST_F(Ring, ControlCharactersAreStoredAsTheyCame) {
    int16_t h = CreateRingBuffer(1, 10);
    InsertRingCstr(h, "a\tb\x01");
    plat::Surface s = Paint(h, 0, 0, 1);
    // Four characters and six blanks fill the ten columns. The tab takes one cell like any other
    // character and is not expanded.
    EXPECT_EQ(qbxtext::Mismatches(s, 0, 0, qbxtext::Rendered(SixByTen(), std::string("a\tb\x01") + "      ", Black, White)), 0);
}

}  // namespace
