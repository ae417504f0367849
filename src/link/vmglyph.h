// The characters the modern terminal draws as small shapes in their cell:
// the box-drawing lines and the checkerboard, always, and the DEC special
// graphics that the console font has no glyph for.
#pragma once
#include <cstdint>

#include "platform/draw.h"
#include "platform/font.h"

// Draws ch into the cell in ink; false when ch is left to the font.
bool VmDrawShape(plat::Dc* dc, const plat::Rect& cell, uint32_t ch, plat::Color ink, plat::Font* font);
// The character the font draws in place of one it lacks, 0 when there is none.
uint32_t VmStandIn(uint32_t ch, plat::Font* font);
