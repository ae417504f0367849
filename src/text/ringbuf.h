// Fixed-size rings of text lines addressed by a small integer handle.
#pragma once
#include <cstdint>

#include "platform/draw.h"
#include "platform/font.h"

int16_t CreateRingBuffer(int16_t rows, int16_t columns);
void DeleteRingBuffer(int16_t handle);
void InsertRingCstr(int16_t handle, const char* text);
void InsertRingPstr(int16_t handle, const uint8_t* text);
void RedrawRing(int16_t handle, plat::Dc* dc, plat::Font* font, int16_t x, int16_t y);
int16_t GetRingRows(int16_t handle);
int16_t GetRingColumns(int16_t handle);
