// The client's fonts, each chosen by face name and point size only.
#include "gfx/font.h"

plat::Font* hfntSmall6;
plat::Font* hfntSmall7;
plat::Font* hfntCourierNew8;
plat::Font* hfntCourierNew9;
plat::Font* hfntTimesNewRoman8;
plat::Font* hfntArialBold7;
plat::Font* hfnt6x10;

namespace {

struct FontDef {
    plat::Font** handle;
    const char* face;
    int16_t points;
};

// In the order they are created. "Arial" 7 keeps the default weight: the
// panel's numbers were laid out for it.
const FontDef kFonts[] = {
    {&hfntSmall6, "Small Fonts", 6},
    {&hfntSmall7, "Small Fonts", 7},
    {&hfntCourierNew8, "Courier New", 8},
    {&hfntCourierNew9, "Courier New", 9},
    {&hfntTimesNewRoman8, "Times New Roman", 8},
    {&hfntArialBold7, "Arial", 7},
    {&hfnt6x10, "Six By Ten", 10},
};

}  // namespace

plat::Font* CreateOneFont(plat::Dc* dc, const char* face, int16_t points) {
    return plat::createFont(face, FontPixelHeight(points, LOG_PIXELS_Y), plat::WeightNormal);
}

void CreateAllFonts(plat::Dc* dc) {
    for (const FontDef& def : kFonts) *def.handle = CreateOneFont(dc, def.face, def.points);
}

void DeleteAllFonts() {
    for (const FontDef& def : kFonts) {
        plat::deleteFont(*def.handle);
        *def.handle = nullptr;
    }
}
