// The 24 x 80 terminal screen and its control-sequence parser.
#pragma once
#include <cstdint>

#include "platform/draw.h"
#include "platform/font.h"

void VtInit();
void VtProcess(const uint8_t* bytes, int16_t count);
void VtRedraw(plat::Dc* dc, plat::Font* font);
void VtDrawLineAt(plat::Dc* dc, plat::Font* font, const char* line80, int16_t row);
void VtStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
int16_t VtCalcIndex(int16_t row);
void VtInsert(char c);
void VtScroll();
void VtEraseScreen(int16_t mode);
void VtEraseLine(int16_t mode);
