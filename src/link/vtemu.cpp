// The terminal emulator: a 24 x 80 character screen kept as a ring of rows,
// fed by a small VT100 subset parser, drawn with row labels and a status line.
#include "link/vtemu.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/window.h"

namespace {

enum : int16_t { StateGround = 1, StateEscape = 2, StateSequence = 3, StatePrivate = 4 };

constexpr int MaxParams = 10;
constexpr int Margin = 5;
constexpr int LabelColumns = 4;
constexpr int LastRow = NUM_ROWS - 1;
constexpr int LastColumn = NUM_COLUMNS - 1;

char screenRows[NUM_ROWS][NUM_COLUMNS];
// Ring slot shown as screen row 0. Cursor and saved positions are screen rows, so a scroll moves
// this index rather than the text.
int16_t top;
int16_t cursorRow, cursorColumn;
int16_t savedRow, savedColumn;
int16_t parserState = StateGround;
uint16_t params[MaxParams];
int16_t paramCount;
uint16_t paramValue;
char statusLine[NUM_COLUMNS];
int charWidth, lineHeight;

char* RowAt(int row) { return screenRows[VtCalcIndex(int16_t(row))]; }

void BlankRow(int row) { std::memset(RowAt(row), ' ', NUM_COLUMNS); }

void BlankCells(int row, int from, int to) { std::memset(RowAt(row) + from, ' ', size_t(to - from)); }

// 0x1C..0x7E go onto the screen.
bool IsPrintable(uint8_t c) { return uint8_t(c - 0x1C) < 0x63; }

// Eight bytes at a time while no byte of the word falls outside 0x1C..0x7E.
const uint8_t* SkipPrintable(const uint8_t* p, const uint8_t* end) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        // Subtracting 0x1C sets the top bit of a byte below it; ~w leaves out bytes that had it
        // set already, which `above` catches. Adding 1 there turns 0x7F into 0x80. A borrow or
        // carry can mark a neighbour falsely, but only when some byte of the word really is
        // outside, and then the byte loop below finds where the run stops.
        const uint64_t below = (w - ones * 0x1C) & ~w & highs;
        const uint64_t above = ((w + ones) | w) & highs;
        if (below | above) break;
        p += 8;
    }
    while (p < end && IsPrintable(*p)) ++p;
    return p;
}

// The same as inserting the characters one by one: no wrap, so everything
// past the last column lands on it and the final character stays there.
void InsertRun(const uint8_t* run, size_t n) {
    char* line = RowAt(cursorRow);
    // At least 1, since cursorColumn stays within 0..79. At column 78 the run ABCD has room for 2:
    // A and B are copied, then D replaces B in the last column and the cursor stays on 79.
    const size_t room = size_t(NUM_COLUMNS - cursorColumn);
    if (n < room) {
        std::memcpy(line + cursorColumn, run, n);
        cursorColumn = int16_t(cursorColumn + n);
        return;
    }
    std::memcpy(line + cursorColumn, run, room);
    line[LastColumn] = char(run[n - 1]);
    cursorColumn = LastColumn;
}

void LineFeed() {
    // cursorRow is briefly 24 here; VtScroll puts it back to 23. The column is kept.
    if (++cursorRow >= NUM_ROWS) VtScroll();
}

void Tab() { cursorColumn = int16_t(std::min((cursorColumn / 8 + 1) * 8, LastColumn)); }

void GroundControl(uint8_t c) {
    switch (c) {
    case 0x07: plat::messageBeep(); break;
    case 0x08:
        if (cursorColumn > 0) --cursorColumn;
        break;
    case 0x09: Tab(); break;
    case 0x0A:
    case 0x0B:
    case 0x0C: LineFeed(); break;
    case 0x0D: cursorColumn = 0; break;
    case 0x1B: parserState = StateEscape; break;
    default: break;
    }
}

// Runs in ground state until the chunk ends or an ESC leaves it.
const uint8_t* ProcessGround(const uint8_t* p, const uint8_t* end) {
    while (p < end) {
        if (IsPrintable(*p)) {
            const uint8_t* run = p;
            p = SkipPrintable(p + 1, end);
            InsertRun(run, size_t(p - run));
            continue;
        }
        GroundControl(*p++);
        if (parserState != StateGround) break;
    }
    return p;
}

void EscapeByte(uint8_t c) {
    // Set first, so a two-byte or unknown escape is over after this byte; only '[' overrides it.
    parserState = StateGround;
    switch (c) {
    case '7':
        savedRow = cursorRow;
        savedColumn = cursorColumn;
        break;
    case '8':
        cursorRow = savedRow;
        cursorColumn = savedColumn;
        break;
    case 'E':
        LineFeed();
        cursorColumn = 0;
        break;
    case '[':
        paramCount = 0;
        paramValue = 0;
        parserState = StateSequence;
        break;
    default: break;
    }
}

// A zero or absent count moves one step.
int Steps() { return params[0] ? params[0] : 1; }

// One-based parameter to a zero-based coordinate within 0..last.
int16_t Coordinate(uint16_t param, int last) { return int16_t(std::min(std::max<int>(param, 1) - 1, last)); }

void CursorPosition() {
    cursorRow = Coordinate(params[0], LastRow);
    // params[1] may be left from an earlier sequence, hence the count check. ESC [ 5 H gives row
    // 4, column 0; ESC [ 99 ; 10 H gives row 23, column 9.
    cursorColumn = paramCount >= 2 ? Coordinate(params[1], LastColumn) : 0;
}

void SequenceFinal(uint8_t c) {
    // Runs even when no digit came, storing 0, so params[0] belongs to this sequence in all the
    // cases below. Parameters past the tenth are dropped.
    if (paramCount < MaxParams) params[paramCount++] = paramValue;
    parserState = StateGround;
    switch (c) {
    // A separator comes through here as if it were final: its number is stored above, then the
    // state is put back to read the next one.
    case ';':
        paramValue = 0;
        parserState = StateSequence;
        break;
    case 'A': cursorRow = int16_t(std::max(cursorRow - Steps(), 0)); break;
    case 'B': cursorRow = int16_t(std::min(cursorRow + Steps(), LastRow)); break;
    case 'C': cursorColumn = int16_t(std::min(cursorColumn + Steps(), LastColumn)); break;
    case 'D': cursorColumn = int16_t(std::max(cursorColumn - Steps(), 0)); break;
    case 'H':
    case 'f': CursorPosition(); break;
    case 'J': VtEraseScreen(int16_t(params[0])); break;
    case 'K': VtEraseLine(int16_t(params[0])); break;
    case 'h':
    case 'l': plat::messageBeep(); break;
    default: break;  // 'm' and everything unknown: no visible effect
    }
}

void SequenceByte(uint8_t c) {
    if (c == '?') {
        parserState = StatePrivate;
    } else if (c >= '0' && c <= '9') {
        // Wraps at 16 bits: 65536 reads as 0.
        paramValue = uint16_t(paramValue * 10 + (c - '0'));
    } else {
        SequenceFinal(c);
    }
}

void ProcessByte(uint8_t c) {
    switch (parserState) {
    case StateEscape: EscapeByte(c); break;
    case StateSequence: SequenceByte(c); break;
    default: parserState = StateSequence; break;  // the byte after "?" is skipped
    }
}

}  // namespace

// Leaves charWidth and lineHeight alone, so a reset needs no new measuring. With the saved
// position zeroed, an ESC 8 before any ESC 7 goes to the top left.
void VtInit() {
    std::memset(screenRows, ' ', sizeof screenRows);
    top = 0;
    cursorRow = cursorColumn = 0;
    savedRow = savedColumn = 0;
    std::memset(statusLine, '-', sizeof statusLine);
    parserState = StateGround;
}

void VtResetParser() { parserState = StateGround; }

void VtProcess(const uint8_t* bytes, int16_t count) {
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + std::max<int16_t>(count, 0);
    // parserState outlives the call, so a sequence split between two chunks resumes here at its
    // next byte. A count of zero or less makes no pass and only rewrites the status line.
    while (p < end) {
        if (parserState == StateGround)
            p = ProcessGround(p, end);
        else
            ProcessByte(*p++);
    }
    const unsigned last = count > 0 ? bytes[count - 1] : 0u;
    VtStatus("Row=%d, Column=%d, State=%d, Last Char=%u, Count=%d", cursorRow, cursorColumn, parserState, last,
             count);
}

void VtStatus(const char* format, ...) {
    char scratch[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, or a negative number on failure, which leaves a
    // line of dashes. The cap at 80 also keeps the copy inside `scratch`.
    const size_t used = std::min<size_t>(n > 0 ? size_t(n) : 0, NUM_COLUMNS);
    std::memcpy(statusLine, scratch, used);
    std::memset(statusLine + used, '-', NUM_COLUMNS - used);
}

int16_t VtCalcIndex(int16_t row) {
    // With top 5, row 23 gives 28 % 24, slot 4. A negative row can leave a negative remainder, so
    // 24 is added back.
    const int slot = (top + row) % NUM_ROWS;
    return int16_t(slot < 0 ? slot + NUM_ROWS : slot);
}

void VtInsert(char c) {
    const uint8_t byte = uint8_t(c);
    InsertRun(&byte, 1);
}

void VtScroll() {
    // The old first row's slot becomes the last row, so no text is copied. It is blanked after
    // `top` moves because RowAt depends on it.
    top = int16_t((top + 1) % NUM_ROWS);
    cursorRow = LastRow;
    BlankRow(LastRow);
}

void VtEraseScreen(int16_t mode) {
    switch (mode) {
    case 0:
        for (int r = cursorRow + 1; r < NUM_ROWS; ++r) BlankRow(r);
        BlankCells(cursorRow, cursorColumn, NUM_COLUMNS);
        break;
    case 1:
        for (int r = 0; r < cursorRow; ++r) BlankRow(r);
        BlankCells(cursorRow, 0, cursorColumn);
        break;
    case 2: std::memset(screenRows, ' ', sizeof screenRows); break;
    default: break;
    }
}

void VtEraseLine(int16_t mode) {
    switch (mode) {
    case 0: BlankCells(cursorRow, cursorColumn, NUM_COLUMNS); break;
    case 1: BlankCells(cursorRow, 0, cursorColumn); break;
    case 2: BlankRow(cursorRow); break;
    default: break;
    }
}

// Draws in the font already selected, with the cell size VtRedraw measured, so a redraw must have
// come first.
void VtDrawLineAt(plat::Dc* dc, plat::Font* font, const char* line80, int16_t row) {
    plat::textOut(dc, Margin + LabelColumns * charWidth, Margin + row * lineHeight, line80, NUM_COLUMNS);
}

void VtRedraw(plat::Dc* dc, plat::Font* font) {
    plat::Font* previous = plat::selectFont(dc, font);
    if (lineHeight == 0) {
        const plat::TextMetrics tm = plat::textMetrics(dc);
        charWidth = tm.aveCharWidth;
        lineHeight = tm.height + tm.externalLeading;
    }
    for (int16_t r = 0; r < NUM_ROWS; ++r) {
        char label[8];
        // The label is the ring slot, not the screen row: after one scroll the top row reads 001
        // and the bottom one 000.
        std::snprintf(label, sizeof label, "%03d", VtCalcIndex(r));
        plat::textOut(dc, Margin, Margin + r * lineHeight, label, 3);
    }
    for (int16_t r = 0; r < NUM_ROWS; ++r) VtDrawLineAt(dc, font, RowAt(r), r);
    plat::textOut(dc, Margin, NUM_ROWS * lineHeight + lineHeight / 2, statusLine, NUM_COLUMNS);
    plat::setCaretPos(Margin + (LabelColumns + cursorColumn) * charWidth, Margin + cursorRow * lineHeight);
    plat::selectFont(dc, previous);
}

VtCursorState VtCursorForTest() { return {cursorRow, cursorColumn, savedRow, savedColumn, parserState}; }

// Points into the ring, with no terminating NUL; after a scroll the same memory is another screen
// row.
const char* VtRowForTest(int16_t row) { return RowAt(row); }

const char* VtStatusLineForTest() { return statusLine; }
