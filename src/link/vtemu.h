// The 24 x 80 terminal screen and its control-sequence parser.
#pragma once
#include <cstdint>

#include "platform/draw.h"
#include "platform/font.h"

constexpr int16_t NUM_ROWS = 24;
constexpr int16_t NUM_COLUMNS = 80;

void VtInit();
// Drops a control sequence cut off by the end of a connection.
void VtResetParser();
void VtProcess(const uint8_t* bytes, int16_t count);
void VtRedraw(plat::Dc* dc, plat::Font* font);
void VtDrawLineAt(plat::Dc* dc, plat::Font* font, const char* line80, int16_t row);
void VtStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
int16_t VtCalcIndex(int16_t row);
void VtInsert(char c);
void VtScroll();
void VtEraseScreen(int16_t mode);
void VtEraseLine(int16_t mode);

// Read-only views of the emulator for tests and the fuzzer.
struct VtCursorState {
    int16_t row, column;
    int16_t savedRow, savedColumn;
    int16_t state;
};
VtCursorState VtCursorForTest();
const char* VtRowForTest(int16_t row);  // the 80 characters of a screen row
const char* VtStatusLineForTest();      // the 80 characters of the status line
