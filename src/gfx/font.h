// The seven fonts of the client.
#pragma once
#include <cstdint>

#include "platform/draw.h"
#include "platform/font.h"

extern plat::Font* hfntSmall6;
extern plat::Font* hfntSmall7;
extern plat::Font* hfntCourierNew8;
extern plat::Font* hfntCourierNew9;
extern plat::Font* hfntTimesNewRoman8;
extern plat::Font* hfntArialBold7;
extern plat::Font* hfnt6x10;

// The logical resolution of every display context: the screen is a fixed
// 640 x 480 surface shown at 96 pixels per inch.
constexpr int16_t LOG_PIXELS_Y = 96;

// The character height, without internal leading, of a point size at a
// vertical resolution: points * pixelsPerInch / 72, rounded to nearest.
constexpr int16_t FontPixelHeight(int16_t points, int16_t pixelsPerInch) {
    return int16_t((int32_t(points) * pixelsPerInch + 36) / 72);
}

plat::Font* CreateOneFont(plat::Dc* dc, const char* face, int16_t points);
void CreateAllFonts(plat::Dc* dc);
void DeleteAllFonts();
