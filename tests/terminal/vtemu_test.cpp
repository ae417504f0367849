// The terminal emulator's parser and screen store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless_host.h"
#include "link/vtemu.h"
#include "platform/host.h"

namespace {

// One call hands VtProcess one chunk, so the tests that cut input or count a chunk's bytes rely on
// a Feed for each piece. The length goes through int16_t and must stay within 32767.
void Feed(const std::string& s) { VtProcess(reinterpret_cast<const uint8_t*>(s.data()), int16_t(s.size())); }

// The row is taken by count, blanks included, so comparisons cover all its columns. r counts from
// the top of the screen, wherever the ring keeps that row.
std::string Row(int16_t r) { return std::string(VtRowForTest(r), NUM_COLUMNS); }

// s may hold at most NUM_COLUMNS characters; a longer one would wrap the unsigned subtraction and
// make the string constructor throw.
std::string Padded(const std::string& s) { return s + std::string(NUM_COLUMNS - s.size(), ' '); }

// Rows follow each other without separators, so cell (r, c) is at r * NUM_COLUMNS + c, which the
// erase tests index by.
std::string Screen() {
    std::string all;
    for (int16_t r = 0; r < NUM_ROWS; ++r) all += Row(r);
    return all;
}

// Fills every cell with a letter for its row ('a' for row 0...), cursor left at 0,0.
void FillScreen() {
    for (int r = 0; r < NUM_ROWS; ++r) {
        // Each row is addressed afresh because a full row leaves the cursor in its last column
        // instead of wrapping. For the same reason filling the bottom row does not scroll.
        Feed("\x1b[" + std::to_string(r + 1) + "H" + std::string(NUM_COLUMNS, char('a' + r)));
    }
    Feed("\x1b[H");
}

// The host is installed before VtInit and taken out again before host_ is destroyed, so the
// platform layer never keeps a pointer to a dead host.
class Vt : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setHost(&host_);
        VtInit();
    }
    void TearDown() override { plat::setHost(nullptr); }
    int Beeps() const { return host_.beeps; }
    plat::HeadlessHost host_;
};

// Positions count from 0 while the sequences count from 1: "\x1b[5;10H" ends at 4, 9.
struct CursorCase {
    const char* input;
    int16_t row, column;
};

class VtCursor : public Vt, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(VtCursor, EndsAt) {
    Feed(GetParam().input);
    const VtCursorState c = VtCursorForTest();
    EXPECT_EQ(c.row, GetParam().row);
    EXPECT_EQ(c.column, GetParam().column);
    // State 1 means no sequence is open; a lone ESC gives 2 and ESC [ gives 3.
    EXPECT_EQ(c.state, 1);
}

// Parameters wrap modulo 65536 before the cursor is limited to the screen. 65537;65538 becomes 1;2
// and ends at 0, 1, while 99999 becomes 34463, still past the edge, and ends at 23, 79. A missing
// or zero parameter counts as 1.
INSTANTIATE_TEST_SUITE_P(
    Addressing, VtCursor,
    ::testing::Values(CursorCase{"\x1b[10;10H\x1b[H", 0, 0}, CursorCase{"\x1b[5;10H", 4, 9},
                      CursorCase{"\x1b[99;99H", 23, 79}, CursorCase{"\x1b[0;0H", 0, 0},
                      CursorCase{"\x1b[;5H", 0, 4}, CursorCase{"\x1b[10;10H\x1b[7f", 6, 0},
                      CursorCase{"\x1b[3;4f", 2, 3},
                      // 16-bit accumulation wraps; the cursor still stays on the screen
                      CursorCase{"\x1b[65535;65535H", 23, 79}, CursorCase{"\x1b[99999;99999H", 23, 79},
                      CursorCase{"\x1b[65537;65538H", 0, 1}, CursorCase{"\x1b[999999999999999999H", 23, 0},
                      // parameters past the tenth are dropped
                      CursorCase{"\x1b[3;4;5;6;7;8;9;10;11;12;13;14H", 2, 3}));

// All start from 9, 9. A count that is missing or 0 moves by one, and a second parameter is
// ignored. The limit must hold for huge counts too: 9 + 65535 kept in 16 bits would be 8, yet the
// cursor has to stop at 23.
INSTANTIATE_TEST_SUITE_P(
    Moves, VtCursor,
    ::testing::Values(CursorCase{"\x1b[10;10H\x1b[3A", 6, 9}, CursorCase{"\x1b[10;10H\x1b[A", 8, 9},
                      CursorCase{"\x1b[10;10H\x1b[0A", 8, 9}, CursorCase{"\x1b[10;10H\x1b[99A", 0, 9},
                      CursorCase{"\x1b[10;10H\x1b[65535A", 0, 9}, CursorCase{"\x1b[10;10H\x1b[2;7B", 11, 9},
                      CursorCase{"\x1b[10;10H\x1b[99B", 23, 9}, CursorCase{"\x1b[10;10H\x1b[65535B", 23, 9},
                      CursorCase{"\x1b[10;10H\x1b[5C", 9, 14}, CursorCase{"\x1b[10;10H\x1b[99999C", 9, 79},
                      CursorCase{"\x1b[10;10H\x1b[D", 9, 8}, CursorCase{"\x1b[10;10H\x1b[65535D", 9, 0}));

// A tab goes to the next multiple of 8, at most 79: column 7 goes to 8, 8 to 16, and 75 to 79.
// Line feed, VT and FF keep the column, while ESC E returns to column 0. The literals are split
// after \x1b because a hex escape would swallow a following 7, 8 or E.
INSTANTIATE_TEST_SUITE_P(
    Controls, VtCursor,
    ::testing::Values(CursorCase{"\x1b[1;76H\t", 0, 79}, CursorCase{"\t", 0, 8}, CursorCase{"\x1b[1;8H\t", 0, 8},
                      CursorCase{"\x1b[1;9H\t", 0, 16}, CursorCase{"\x1b[1;80H\t", 0, 79}, CursorCase{"\x08", 0, 0}, CursorCase{"abcde\x08", 0, 4},
                      CursorCase{"abc\r", 0, 0}, CursorCase{"abc\n", 1, 3}, CursorCase{"abc\x0b\x0c", 2, 3},
                      CursorCase{"\x1b[5;6H\x1b""E", 5, 0}, CursorCase{"\x1b[24;6H\x1b""E", 23, 0},
                      CursorCase{"\x1b[5;6H\x1b""7\x1b[H\x1b""8", 4, 5}, CursorCase{"\x1b""8", 0, 0},
                      CursorCase{"\x1b[31m\x1b[0;1;4m", 0, 0}, CursorCase{"\x1bZ", 0, 0},
                      CursorCase{"\x1b[5X", 0, 0}));

TEST_F(Vt, SavedCursorIsRestoredAfterOtherMoves) {
    Feed("\x1b[12;34H\x1b""7\x1b[2;2Habc\x1b[24;80H");
    const VtCursorState c = VtCursorForTest();
    EXPECT_EQ(c.savedRow, 11);
    EXPECT_EQ(c.savedColumn, 33);
    Feed("\x1b""8");
    EXPECT_EQ(VtCursorForTest().row, 11);
    EXPECT_EQ(VtCursorForTest().column, 33);
}

TEST_F(Vt, EightyFirstCharacterOverwritesTheLastColumn) {
    std::string line;
    // The 81 characters are all different, so the last column tells which one stayed: 'q', the
    // 81st, in place of 'p', the 80th.
    for (int i = 0; i < 81; ++i) line += char('!' + i % 90);
    Feed(line);
    EXPECT_EQ(Row(0), line.substr(0, 79) + line[80]);
    EXPECT_EQ(VtCursorForTest().column, 79);
    // The carriage return acts on row 0, which shows that the extra character left no wrap
    // pending.
    Feed("\rX");
    EXPECT_EQ(Row(0)[0], 'X');
    EXPECT_EQ(Row(1), Padded(""));
}

TEST_F(Vt, TextStartsAtTheCursorAndKeepsTheRest) {
    // The last text starts at column 77: a and b take 77 and 78, then c to f all land in 79, where
    // f remains.
    Feed("hello world\x1b[1;7HWORLD\x1b[3;78Habcdef");
    EXPECT_EQ(Row(0), Padded("hello WORLD"));
    EXPECT_EQ(Row(2), Padded(std::string(77, ' ') + "abf"));
}

TEST_F(Vt, LineFeedOnTheLastRowScrollsTheRing) {
    for (int r = 0; r < NUM_ROWS; ++r) Feed("\x1b[" + std::to_string(r + 1) + "Hrow " + std::to_string(r));
    Feed("\x1b[24;7H");
    for (int16_t r = 0; r < NUM_ROWS; ++r) EXPECT_EQ(VtCalcIndex(r), r);

    Feed("\n");
    // Scrolling moves the start of the ring by one instead of the text: screen row 0 is now stored
    // at 1, and the new bottom row reuses slot 0, blanked.
    for (int16_t r = 0; r < NUM_ROWS; ++r) EXPECT_EQ(VtCalcIndex(r), (r + 1) % NUM_ROWS) << r;
    for (int16_t r = 0; r < NUM_ROWS - 1; ++r) EXPECT_EQ(Row(r), Padded("row " + std::to_string(r + 1))) << r;
    EXPECT_EQ(Row(23), Padded(""));
    EXPECT_EQ(VtCursorForTest().row, 23);
    EXPECT_EQ(VtCursorForTest().column, 6);

    // A full turn of the ring brings the labels back where they started.
    for (int i = 0; i < NUM_ROWS - 1; ++i) Feed("\x1b""E");
    // The line feed and 23 ESC E make 24 scrolls, which is 0 modulo NUM_ROWS. Each scroll blanked
    // the row it brought in, so no label survives.
    for (int16_t r = 0; r < NUM_ROWS; ++r) EXPECT_EQ(VtCalcIndex(r), r);
    EXPECT_EQ(Screen(), std::string(NUM_ROWS * NUM_COLUMNS, ' '));
}

// blankTo is one past the last blanked cell; equal bounds mean that nothing is erased.
struct EraseCase {
    const char* sequence;
    int blankFrom, blankTo;  // cells in row-major order, cursor at row 10, column 40
};

class VtErase : public Vt, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(VtErase, BlanksExactlyItsCells) {
    // Every cell holds a letter first, so a blank too many or too few shows up in the comparison.
    FillScreen();
    const std::string before = Screen();
    Feed("\x1b[11;41H");
    Feed(GetParam().sequence);
    std::string expected = before;
    for (int i = GetParam().blankFrom; i < GetParam().blankTo; ++i) expected[size_t(i)] = ' ';
    EXPECT_EQ(Screen(), expected);
    EXPECT_EQ(VtCursorForTest().row, 10);
    EXPECT_EQ(VtCursorForTest().column, 40);
}

constexpr int At = 10 * 80 + 40;
constexpr int RowStart = 10 * 80;
// Mode 0 includes the cursor's cell, mode 1 stops just before it: "\x1b[1J" blanks 0 to 839 and
// leaves 840. Unknown modes erase nothing, and "\x1b[?2J" acts as mode 0, not 2.
INSTANTIATE_TEST_SUITE_P(Modes, VtErase,
                         ::testing::Values(EraseCase{"\x1b[J", At, 1920}, EraseCase{"\x1b[0J", At, 1920},
                                           EraseCase{"\x1b[1J", 0, At}, EraseCase{"\x1b[2J", 0, 1920},
                                           EraseCase{"\x1b[3J", 0, 0}, EraseCase{"\x1b[K", At, RowStart + 80},
                                           EraseCase{"\x1b[1K", RowStart, At},
                                           EraseCase{"\x1b[2K", RowStart, RowStart + 80},
                                           EraseCase{"\x1b[65535K", 0, 0}, EraseCase{"\x1b[?2J", At, 1920},
                                           EraseCase{"\x1b[31m", 0, 0}));

TEST_F(Vt, EraseAtTheScreenCorners) {
    FillScreen();
    Feed("\x1b[1J");  // at 0,0 nothing lies before the cursor
    EXPECT_EQ(Row(0)[0], 'a');
    Feed("\x1b[24;80H\x1b[J");
    // In the bottom right corner only the cursor's own cell, index 1919, is erased.
    EXPECT_EQ(Row(23), std::string(79, char('a' + 23)) + " ");
    EXPECT_EQ(Row(22), std::string(80, char('a' + 22)));
}

// Every sequence gives the same result however the chunks cut it.
TEST_F(Vt, SequencesSplitAcrossChunks) {
    const std::vector<std::string> inputs = {
        "\x1b[K", "abc\x1b[12;34Hxyz", "\x1b[?25lq", "\x1b[5;2A", "\x1b""7\x1b[9;9H\x1b""8", "\x1b[1;2;3;4;5;6;7;8;9;10;11H"};
    for (const std::string& in : inputs) {
        VtInit();
        FillScreen();
        Feed("\x1b[6;21H");
        Feed(in);
        const std::string whole = Screen();
        const VtCursorState wc = VtCursorForTest();
        // Both pieces are non-empty at each cut. VtInit and FillScreen run again before each one,
        // so neither parser state nor text carries over from the previous cut.
        for (size_t cut = 1; cut < in.size(); ++cut) {
            VtInit();
            FillScreen();
            Feed("\x1b[6;21H");
            Feed(in.substr(0, cut));
            Feed(in.substr(cut));
            const VtCursorState c = VtCursorForTest();
            EXPECT_EQ(Screen(), whole) << "cut " << cut << " of " << in.size();
            EXPECT_EQ(c.row, wc.row);
            EXPECT_EQ(c.column, wc.column);
        }
    }
}

TEST_F(Vt, EscapeAtTheEndOfOneChunkAndKInTheNext) {
    FillScreen();
    Feed("\x1b[3;11H\x1b");
    EXPECT_EQ(VtCursorForTest().state, 2);
    Feed("[K");
    EXPECT_EQ(Row(2), std::string(10, 'c') + std::string(70, ' '));
}

TEST_F(Vt, StatusLineReportsTheLastChunk) {
    EXPECT_EQ(std::string(VtStatusLineForTest(), NUM_COLUMNS), std::string(NUM_COLUMNS, '-'));
    Feed("\n\n");
    Feed("ab\r");
    // Count covers only the latest chunk, three bytes here, while the row still reflects the two
    // line feeds before it. 13 is the carriage return.
    const std::string text = "Row=2, Column=0, State=1, Last Char=13, Count=3";
    EXPECT_EQ(std::string(VtStatusLineForTest(), NUM_COLUMNS), text + std::string(NUM_COLUMNS - text.size(), '-'));

    // The high byte is counted although it shows nothing. The chunk ends inside a sequence, hence
    // state 3 and 91, the code of '['.
    Feed("\xe9\x1b[");
    const std::string open = "Row=2, Column=0, State=3, Last Char=91, Count=3";
    EXPECT_EQ(std::string(VtStatusLineForTest(), NUM_COLUMNS), open + std::string(NUM_COLUMNS - open.size(), '-'));

    // Text longer than the line is cut at NUM_COLUMNS.
    VtStatus("%s", std::string(300, 'z').c_str());
    EXPECT_EQ(std::string(VtStatusLineForTest(), NUM_COLUMNS), std::string(NUM_COLUMNS, 'z'));
}

TEST_F(Vt, ControlAndHighBytesNeverShow) {
    std::string noise;
    for (int b = 0x80; b <= 0xFF; ++b) noise += char(b);
    // BEL, the cursor controls 0x08 to 0x0D and ESC are left out because they act. 0x1C and 0x1D
    // are left out because they do take a cell, as the second half checks.
    for (int b : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                  0x17, 0x18, 0x19, 0x1A, 0x7F})
        noise += char(b);
    Feed(noise);
    EXPECT_EQ(Screen(), std::string(NUM_ROWS * NUM_COLUMNS, ' '));
    EXPECT_EQ(VtCursorForTest().column, 0);

    // The first nine bytes of noise are 0x80 to 0x88; d lands right after the tilde, so they moved
    // nothing.
    Feed(std::string("a\x80" "b\xff" "c\x1c\x1d\x7e") + noise.substr(0, 9) + "d");
    EXPECT_EQ(Row(0), Padded("abc\x1c\x1d~d"));
}

TEST_F(Vt, ModesBeepAndOtherSequencesDoNot) {
    // A mode sequence beeps once however many parameters it has, and an unfinished one not at all.
    struct {
        const char* input;
        int beeps;
    } cases[] = {{"\x1b[?25l", 1}, {"\x1b[4h", 1}, {"\x1b[?7;25h", 1}, {"\a", 1}, {"\a\a", 2},
                 {"\x1b[31m", 0}, {"\x1b[2J", 0},  {"\x1b[?", 0},      {"\x1b""7", 0}};
    for (const auto& c : cases) {
        VtInit();
        // The host's count runs on through the cases, so each is measured as a difference.
        const int before = Beeps();
        Feed(c.input);
        // The message skips the first byte, so that a sequence prints without its ESC.
        EXPECT_EQ(Beeps() - before, c.beeps) << c.input + 1;
    }
}

TEST_F(Vt, ColourSequenceLeavesScreenAndCursor) {
    Feed("abc\x1b[31mdef\x1b[0m");
    // The letters after the colour sequence continue in the next cell, so it took no space.
    EXPECT_EQ(Row(0), Padded("abcdef"));
    EXPECT_EQ(VtCursorForTest().column, 6);
}

}  // namespace
