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

plat::Font* CreateOneFont(plat::Dc* dc, const char* face, int16_t points);
void CreateAllFonts(plat::Dc* dc);
void DeleteAllFonts();
