// Renders every picture through the platform, coloured as the windows colour
// them, into two contact sheets in the build directory (gfx_ships.png and
// gfx_pictures.png, shown twice the size) for a look by eye.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "platform/font.h"
#include "platform/png.h"
#include "resources/resources.h"

namespace {

using plat::Color;

// Draws the loaded pictures onto memory bitmaps and saves them as PNG files; the tests assert
// little beyond a successful save, because the result is judged by eye. The fixture registers and
// loads the pictures, a Sheet owns the drawing surface, and the helper functions lay out one
// imitation window or view each at a given offset. All drawing goes through Sheet::put, which
// colours a picture as it is copied, so black must already lie beneath pictures that are combined
// with the Paint operation. The colours are spelled out here instead of being read from the game's
// colour tables.
constexpr Color Black = 0x000000, White = 0xFFFFFF, Grey = 0xC0C0C0, Red = 0xFF0000, Yellow = 0xFFFF00,
                Green = 0x00FF00, Cyan = 0x00FFFF, Magenta = 0xFF00FF;
// Default race colours: Federation yellow, Romulan red, Klingon green, Orion cyan, Independent white.
constexpr Color RaceColor[5] = {Yellow, Red, Green, Cyan, White};

// Goes one directory up from QBX_BIN_DIR, so the sheets land beside the binary directory and not
// in it.
std::string SheetPath(const char* name) { return std::string(QBX_BIN_DIR) + "/../" + name; }

// A black sheet with a label font.
struct Sheet {
    plat::Dc* screen = plat::getDc(nullptr);
    plat::Dc* dc = plat::createMemoryDc(screen);
    // Members are initialised in the order they are declared: screen and dc must come before bm
    // and old, because the constructor uses both to create the bitmap and select it.
    plat::Bitmap* bm;
    plat::Bitmap* old;
    plat::Font* font = plat::createFont("Courier New", 10);
    Sheet(int w, int h) : bm(plat::createCompatibleBitmap(screen, w, h)), old(plat::selectBitmap(dc, bm)) {
        plat::selectFont(dc, font);
        plat::setBkMode(dc, plat::BkMode::Transparent);
    }
    ~Sheet() {
        // The previous bitmap goes back into the context first, so that bm is no longer selected
        // when it is deleted. The font stays selected until the context is gone, so it is deleted
        // last.
        plat::selectBitmap(dc, old);
        plat::deleteBitmap(bm);
        plat::deleteDc(dc);
        plat::releaseDc(nullptr, screen);
        plat::deleteFont(font);
    }
    // Copies w x h of a picture (all of it when w is 0) with the given colours.
    void put(const plat::Bitmap* pic, int x, int y, Color text, Color bk, plat::Rop rop = plat::Rop::Copy, int w = 0,
             int h = 0) {
        // A picture that is null leaves a gap on the sheet and does not fail the test.
        if (!pic) return;
        plat::Dc* mem = plat::createMemoryDc(dc);
        plat::Bitmap* prev = plat::selectBitmap(mem, const_cast<plat::Bitmap*>(pic));
        // The colours are set on the destination, where a one-bit picture is expanded: clear bits
        // take the text colour and set bits the background colour. Swapping the two arguments
        // therefore inverts the picture.
        plat::setTextColor(dc, text);
        plat::setBkColor(dc, bk);
        plat::Size s = plat::bitmapSize(pic);
        // Width and height fall back to the full size separately. Copying starts at the picture's
        // top left corner, so a smaller size cuts off its right and lower parts.
        plat::bitBlt(dc, x, y, w ? w : s.cx, h ? h : s.cy, mem, 0, 0, rop);
        plat::selectBitmap(mem, prev);
        plat::deleteDc(mem);
    }
    void label(int x, int y, const std::string& text, Color c = Grey) {
        plat::setTextColor(dc, c);
        plat::textOut(dc, x, y, text.c_str(), int(text.size()));
    }
    void fill(int x, int y, int w, int h, Color c) {
        plat::Brush b{false, c};
        // The right and bottom edges are exclusive, so a height of 1 paints a single row.
        plat::fillRect(dc, {x, y, x + w, y + h}, &b);
    }
    bool save(const char* name) const {
        const plat::Surface* s = plat::dcSurface(dc);
        // Doubling is done on a separate surface by integer division: output columns 6 and 7 both
        // read column 3. The sheet itself keeps its size.
        plat::Surface big(s->width * 2, s->height * 2);
        for (int y = 0; y < big.height; ++y)
            for (int x = 0; x < big.width; ++x) big.at(x, y) = s->at(x / 2, y / 2);
        return plat::savePng(big, SheetPath(name).c_str());
    }
};

// The caller owns the result and deletes it after drawing, unlike the hbm pictures, which the
// fixture releases.
plat::Bitmap* Load(const std::string& name) { return plat::loadBitmap(plat::programModule(), name.c_str()); }

// Registers the program's bitmaps once for the suite, then loads both sets of pictures for each
// test. The ship pictures come from SHIP.DLL, so they are loaded after the library and deleted
// before it is freed.
struct ContactSheet : ::testing::Test {
    static void SetUpTestSuite() { RegisterProgramBitmaps(); }
    void SetUp() override {
        LoadAllBitmaps(plat::programModule());
        lib = plat::loadLibrary((std::string(QBX_BIN_DIR) + "/SHIP.DLL").c_str());
        ASSERT_NE(lib, nullptr);
        LoadShipBitmaps(lib);
    }
    void TearDown() override {
        DeleteShipBitmaps();
        DeleteAllBitmaps();
        plat::freeLibrary(lib);
    }
    plat::Module* lib = nullptr;
};

TEST_F(ContactSheet, Ships) {
    const char* races[5] = {"Fed", "Rom", "Kli", "Ori", "Ind"};
    const char* classes[6] = {"SC", "DD", "CA", "BB", "AS", "SB"};
    // A 60 pixel label column and 16 directions of 20 pixels give a width of 380. The 31 rows are
    // 5 races times 6 classes plus one for the scout.
    Sheet sheet(60 + 16 * 20, 31 * 20 + 4);
    for (int race = 0; race < 5; ++race)
        for (int cls = 0; cls < 6; ++cls) {
            // Rows are grouped by race: race 2, class 3 is row 2 * 6 + 3 = 15, at y = 302.
            int y = (race * 6 + cls) * 20 + 2;
            sheet.label(2, y + 2, std::string(races[race]) + " " + classes[cls], RaceColor[race]);
            for (int dir = 0; dir < 16; ++dir)
                sheet.put(hbmShip[ShipImage(int16_t(race), int16_t(cls), int16_t(dir))], 60 + dir * 20, y,
                          RaceColor[race], Black, plat::Rop::Paint);
        }
    int y = 30 * 20 + 2;
    sheet.label(2, y + 2, "scout");
    for (int dir = 0; dir < 16; ++dir) {
        // Eight characters and the terminator fit easily; direction 5 gives SCOUT005.
        char name[16];
        std::snprintf(name, sizeof name, "SCOUT%03d", dir);
        plat::Bitmap* scout = Load(name);
        sheet.put(scout, 60 + dir * 20, y, White, Black, plat::Rop::Paint);
        plat::deleteBitmap(scout);
    }
    EXPECT_TRUE(sheet.save("gfx_ships.png"));
}

// The entry window as it is painted: pictures light grey on black, insignia in race colours.
void EntryWindow(Sheet& s, int ox, int oy) {
    s.fill(ox, oy, 375, 375, Black);
    // Black as text and grey as background turn the set bits light grey. The insignia below pass
    // their colour as text, because their shapes are in the clear bits.
    s.put(hbmTitleTop, ox + 86, oy + 20, Black, Grey);
    s.put(hbmTitleBottom, ox + 86, oy + 120, Black, Grey);
    s.put(hbmInstruction, ox + 40, oy + 225, Black, Grey);
    // Placed one pixel in from the left and below row 300, which leaves room for the grey lines
    // drawn next.
    s.put(hbmEntryBoxes, ox + 1, oy + 301, Black, Grey);
    s.fill(ox, oy + 300, 375, 1, Grey);
    s.fill(ox, oy + 300, 1, 75, Grey);
    s.fill(ox, oy + 374, 375, 1, Grey);
    s.label(ox + 330, oy + 323, "120", White);
    for (int i = 0; i < 4; ++i) {
        s.put(hbmInsignia[i], ox + 75 * i + 27, oy + 375 - 48, RaceColor[i], Black);
        // Gives 1, 4, 7 and 10, so both one-digit and two-digit counts appear.
        s.label(ox + 75 * i + 20, oy + 375 - 20, std::to_string(3 * i + 1), RaceColor[i]);
    }
}

// The info panel's background with a set of values drawn into it.
void InfoPanel(Sheet& s, int ox, int oy) {
    s.fill(ox, oy, 251, 124, White);
    // The white fill shows through as a frame: one pixel at the left, top and right, and two rows
    // at the bottom, since 1 + 121 leaves 2 of 124.
    s.put(hbmOverlay, ox + 1, oy + 1, Black, White, plat::Rop::Copy, 249, 121);
    const int percent[6] = {80, 40, 15, 60, 70, 20};
    const Color bar[6] = {White, Yellow, Red, Yellow, Red, White};
    for (int i = 0; i < 6; ++i) {
        // One pixel per percent, in rows 12 apart: the third bar is 15 pixels long and starts at
        // oy + 43.
        s.fill(ox + 62, oy + 19 + 12 * i, percent[i], 8, bar[i]);
        s.label(ox + 180, oy + 16 + 12 * i, std::to_string(percent[i]), White);
        s.label(ox + 210, oy + 16 + 12 * i, "100", White);
    }
    s.put(hbmAlert[0], ox + 8, oy + 108, Red, Black);
    s.put(hbmOn, ox + 55, oy + 110, Yellow, Black, plat::Rop::Copy, 13, 7);
    s.put(hbmUp, ox + 85, oy + 110, Red, Black, plat::Rop::Copy, 13, 7);
    s.put(hbmOn, ox + 117, oy + 110, Yellow, Black, plat::Rop::Copy, 13, 7);
    s.put(hbmT, ox + 147, oy + 110, Red, Black, plat::Rop::Copy, 6, 7);
    s.put(hbmOn, ox + 165, oy + 110, White, Black, plat::Rop::Copy, 13, 7);
    s.put(hbmBeam[0], ox + 190, oy + 108, Yellow, Black, plat::Rop::Copy, 10, 12);
}

// Tactical objects on black, as the tactical view draws them.
void Tactical(Sheet& s, int ox, int oy) {
    s.put(hbmTacticalPlanet, ox + 4, oy + 4, Yellow, Black);
    // Paint ORs the picture in, so its black background leaves the planet visible around the
    // marks.
    s.put(hbmPlanetInfo[7], ox + 4 + 5, oy + 4 + 4, Magenta, Black, plat::Rop::Paint, 15, 15);
    for (int i = 0; i < 8; ++i) {
        s.put(hbmTacticalPlanet, ox + 40 + 30 * i, oy + 4, Green, Black);
        s.put(hbmPlanetInfo[i], ox + 40 + 30 * i + 5, oy + 8, Magenta, Black, plat::Rop::Paint, 15, 15);
    }
    // Ship with shield, torpedoes of both sides, plasma in its white square.
    s.put(hbmShield, ox + 4, oy + 40, White, Black, plat::Rop::Paint, 17, 17);
    // The ship sits one pixel to the right of the shield's left edge and is ORed over it, so
    // neither picture erases the other.
    s.put(hbmShip[ShipImage(0, 2, 2)], ox + 5, oy + 40, Yellow, Black, plat::Rop::Paint);
    s.put(hbmTorp[0], ox + 30, oy + 44, White, Black, plat::Rop::Paint, 3, 3);
    s.put(hbmTorp[1], ox + 38, oy + 44, Red, Black, plat::Rop::Paint, 3, 3);
    // Text and background are both white here, so this comes out as a solid 5 x 5 square; the next
    // one shows a red shape inside the white.
    s.put(hbmPlasma[0], ox + 46, oy + 43, White, White, plat::Rop::Paint, 5, 5);
    s.put(hbmPlasma[1], ox + 56, oy + 43, Red, White, plat::Rop::Paint, 5, 5);
    // Cloaking phases 1..7 of a Klingon cruiser, then the cloaked symbol.
    for (int p = 1; p <= 7; ++p) {
        int x = ox + 70 + 20 * (p - 1);
        s.put(hbmShip[ShipImage(2, 2, 0)], x, oy + 40, Green, Black, plat::Rop::Paint);
        // And keeps the ship's green where the cloak picture is green and clears it where the
        // picture is black. The ship must be drawn first.
        s.put(hbmCloak[p], x, oy + 40, Green, Black, plat::Rop::And);
    }
    s.put(hbmCloak[7], ox + 70 + 140, oy + 40, Red, Black, plat::Rop::Paint, 15, 15);
    // Explosion frames.
    for (int f = 0; f < 4; ++f) {
        s.put(hbmTorpExp[f], ox + 4 + 8 * f, oy + 66, Red, Black, plat::Rop::Paint, 3, 3);
        s.put(hbmPlasmaExp[f], ox + 40 + 8 * f, oy + 65, Red, Black, plat::Rop::Paint, 5, 5);
    }
    for (int f = 0; f < 5; ++f) s.put(hbmShipExp[f], ox + 4 + 34 * f, oy + 76, Red, Black, plat::Rop::Paint);
    for (int f = 0; f < 7; ++f) s.put(hbmBaseExp[f], ox + 4 + 34 * f, oy + 112, Red, Black, plat::Rop::Paint);
}

// Galactic planets with their marks, in a few race colours.
void Galactic(Sheet& s, int ox, int oy) {
    for (int i = 0; i < 8; ++i) {
        int x = ox + 8 + 22 * i, y = oy + 8;
        Color c = RaceColor[i % 5];
        // The bits of i select the parts: bit 2 the planet picture, bits 0 and 1 the info mark,
        // and bit 0 also the army. For i = 5 that is hbmAgriPlanet, mark 1 and an army.
        if (i & 4)
            s.put(hbmAgriPlanet, x - 1, y - 1, c, Black, plat::Rop::Copy, 13, 13);
        else
            s.put(hbmGalacticPlanet, x, y, c, Black, plat::Rop::Copy, 11, 11);
        s.put(hbmMiniInfo[i & 3], x, y, c, Black, plat::Rop::Paint, 11, 11);
        if (i & 1) s.put(hbmMiniArmy, x + 10, y + 10, c, Black, plat::Rop::Copy, 3, 6);
    }
}

// Cursors on grey: mask and bits as the host shows them.
void CursorAt(Sheet& s, const char* name, int ox, int oy) {
    const plat::CursorDef* c = plat::findCursor(name);
    if (!c) return;
    // Rows are padded to whole bytes, so a width of 17 would take 3 bytes.
    int stride = (c->width + 7) / 8;
    for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x) {
            // The lowest bit is the leftmost pixel: x = 9 is bit 1 of the row's second byte.
            auto bit = [&](const uint8_t* b) { return (b[y * stride + x / 8] >> (x % 8)) & 1; };
            // Pixels outside the mask are left alone, so the sheet's grey shows through there.
            if (c->mask && bit(c->mask)) plat::setPixel(s.dc, ox + x, oy + y, bit(c->bits) ? Black : White);
        }
    plat::setPixel(s.dc, ox + c->hotX + 20, oy + c->hotY, Red);  // the hot spot's row and column, beside it
}

TEST_F(ContactSheet, Pictures) {
    Sheet s(900, 640);
    s.fill(0, 0, 900, 640, 0x303030);
    EntryWindow(s, 4, 4);
    InfoPanel(s, 390, 4);
    // Black is needed under the ORed pictures: on the sheet's 0x303030, red would turn into
    // 0xFF3030.
    s.fill(390, 140, 260, 250, Black);
    Tactical(s, 390, 140);
    s.fill(390, 400, 200, 40, Black);
    Galactic(s, 390, 400);

    // Everything else one by one, shape in a colour on black.
    s.fill(660, 4, 236, 380, Black);
    int y = 8;
    for (int i = 0; i < 4; ++i) s.put(hbmInsignia[i], 664 + 26 * i, y, RaceColor[i], Black);
    y += 32;
    for (int i = 0; i < 3; ++i) s.put(hbmAlert[i], 664 + 36 * i, y, i == 0 ? Red : i == 1 ? Yellow : Green, Black);
    y += 18;
    plat::Bitmap* const small[] = {hbmOn, hbmUp, hbmT, hbmP, hbmBeam[0], hbmBeam[1], hbmMiniArmy, hbmShield};
    // No size is passed, so these appear whole, including parts that the panel above cuts off.
    for (int i = 0; i < 8; ++i) s.put(small[i], 664 + 20 * i, y, Yellow, Black);
    y += 24;
    for (int k = 0; k < 8; ++k) s.put(hbmCloak[k], 664 + 20 * k, y, Grey, Black);
    y += 22;
    s.put(hbmCaret, 664, y, Black, White);  // set pixels invert: a white block on black
    const char* buttons[4] = {"OBM_REDUCE", "OBM_REDUCED", "OBM_RESTORE", "OBM_RESTORED"};
    for (int i = 0; i < 4; ++i) {
        plat::Bitmap* b = Load(buttons[i]);
        s.put(b, 680 + 22 * i, y, Black, White);
        plat::deleteBitmap(b);
    }
    y += 24;
    CursorAt(s, "BlackBeam", 664, y);
    CursorAt(s, "WhiteBeam", 704, y);
    CursorAt(s, "CrossHair", 744, y);
    const plat::PictureDef* icon = plat::findIcon("QuillbexIcon");
    // The definition is dereferenced on the next line, so the test has to stop here if the icon is
    // missing.
    ASSERT_NE(icon, nullptr);
    plat::Bitmap* iconBm = plat::createMonoBitmap(icon->width, icon->height, icon->bits);
    s.put(iconBm, 790, y, White, Black);
    plat::deleteBitmap(iconBm);
    EXPECT_TRUE(s.save("gfx_pictures.png"));
}

}  // namespace
