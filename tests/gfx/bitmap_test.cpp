// The program's pictures, the ship library and the loaders.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/trace.h"
#include "gfx/bitmap.h"
#include "hosts/headless_host.h"
#include "resources/resources.h"
#include "shell/quillbex.h"

namespace {

// Checks the pictures registered in the program module and those in the SHIP.DLL file, some loaded
// by name and some through the loaders that fill the global hbm tables. The pixel helpers below
// measure a picture by counting its pixels that are not white, and the tests hold those counts
// against sizes, limits or other pictures. The tables and the trace lines are shared by all tests
// in the process, so the trace is cleared before it is checked, and a test that fills a table
// empties it again, itself or in TearDown.
constexpr plat::Color Set = 0xFFFFFF;

// Anything but pure white counts as clear, so a grey or coloured pixel belongs to a shape just as
// a black one does.
bool Clear(const plat::Bitmap* bm, int x, int y) { return bm->surface.at(x, y) != Set; }

// Looks only at the w by h pixels from the top left corner, so two calls with different sizes tell
// whether anything is drawn between them.
int ClearCount(const plat::Bitmap* bm, int w, int h) {
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += Clear(bm, x, y);
    return n;
}

// Two nulls do not match, so a load that failed on both sides cannot pass. Only the pixel data is
// compared, not width and height.
bool SamePixels(const plat::Bitmap* a, const plat::Bitmap* b) { return a && b && a->surface.pixels == b->surface.pixels; }

// Registration runs once, before the first test of the suite; the trace is cleared before each
// test, so a failure traced in one is not seen by the next.
struct ProgramPictures : ::testing::Test {
    static void SetUpTestSuite() { RegisterProgramBitmaps(); }
    void SetUp() override { qbxtest::traceLines().clear(); }
    plat::Module* program = plat::programModule();
};

// The drawn part starts at the top left corner. The lit pictures leave it at 0, 0 because their
// test does not read it.
struct PictureSize {
    std::string name;
    int width, height;  // of the resource
    int drawnW, drawnH;  // the part the views copy
};

std::vector<PictureSize> ShapePictures() {
    std::vector<PictureSize> all;
    // Puts 0 to count - 1 into the name: "SCOUT%03d" with 16 gives SCOUT000 to SCOUT015. A name
    // without a number field ignores the extra argument, so single pictures go through with a
    // count of 1.
    auto add = [&](const char* fmt, int count, int w, int h, int dw, int dh) {
        for (int n = 0; n < count; ++n) {
            char buf[32];
            std::snprintf(buf, sizeof buf, fmt, n);
            all.push_back({buf, w, h, dw, dh});
        }
    };
    add("Insignia%d", 4, 21, 26, 21, 26);
    add("PlanetInfo%d", 8, 16, 16, 15, 15);
    add("TacticalPlanet", 1, 25, 25, 25, 25);
    add("MiniInfo%d", 4, 20, 20, 11, 11);
    add("GalacticPlanet", 1, 20, 20, 11, 11);
    add("AgriPlanet", 1, 20, 20, 13, 13);
    add("MiniArmy", 1, 8, 8, 3, 6);
    add("Cloak%d", 7, 16, 16, 16, 16);
    // Separate from the seven above because its drawn part is 15 by 15: its last row and column
    // must stay white.
    add("Cloak7", 1, 16, 16, 15, 15);
    add("Torp%d", 2, 8, 8, 3, 3);
    add("TorpExp%d", 4, 8, 8, 3, 3);
    add("Plasma%d", 2, 8, 8, 5, 5);
    add("PlasmaExp%d", 4, 8, 8, 5, 5);
    add("ShipExp%d", 5, 32, 32, 32, 32);
    add("BaseExp%d", 7, 32, 32, 32, 32);
    add("BigShield", 1, 18, 18, 17, 17);
    add("On", 1, 16, 16, 13, 7);
    add("Up", 1, 16, 16, 13, 7);
    add("UpArrow", 1, 16, 16, 10, 12);
    add("DownArrow", 1, 16, 16, 10, 12);
    add("T", 1, 16, 16, 6, 7);
    add("P", 1, 16, 16, 6, 7);
    add("RedAlert", 1, 31, 13, 31, 13);
    add("YellowAlert", 1, 31, 13, 31, 13);
    add("GreenAlert", 1, 31, 13, 31, 13);
    add("SCOUT%03d", 16, 16, 16, 16, 16);
    add("OBM_REDUCE", 1, 18, 18, 18, 18);
    add("OBM_REDUCED", 1, 18, 18, 18, 18);
    add("OBM_RESTORE", 1, 18, 18, 18, 18);
    add("OBM_RESTORED", 1, 18, 18, 18, 18);
    return all;
}

// Pictures whose shape is their clear pixels: the stated size, a shape inside
// the part that is drawn, and nothing outside it.
TEST_F(ProgramPictures, ShapesLieInsideTheirDrawnSize) {
    for (const PictureSize& p : ShapePictures()) {
        SCOPED_TRACE(p.name);
        plat::Bitmap* bm = plat::loadBitmap(program, p.name.c_str());
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ(plat::bitmapSize(bm).cx, p.width);
        EXPECT_EQ(plat::bitmapSize(bm).cy, p.height);
        // Equal counts for the drawn part and the whole picture mean that no shape pixel lies
        // beyond it. For MiniInfo0 the 11 by 11 corner must hold all that the 20 by 20 picture
        // has.
        int inside = ClearCount(bm, p.drawnW, p.drawnH);
        EXPECT_EQ(ClearCount(bm, p.width, p.height), inside) << "shape outside the drawn part";
        // This one must be blank. For the others an empty shape has to be caught here, since the
        // comparison above would accept 0 and 0.
        if (p.name == "PlanetInfo0")
            EXPECT_EQ(inside, 0);
        else
            EXPECT_GT(inside, 0);
        plat::deleteBitmap(bm);
    }
}

// The lit pictures: the panel background and the entry window's pictures.
TEST_F(ProgramPictures, LitPicturesHaveTheirSizes) {
    const PictureSize lit[] = {{"Overlay", 249, 121, 0, 0},     {"TitleTop", 202, 77, 0, 0},
                               {"TitleBottom", 202, 77, 0, 0},  {"Instruction", 273, 65, 0, 0},
                               {"EntryBoxes", 374, 74, 0, 0},   {"Caret", 7, 15, 0, 0}};
    for (const PictureSize& p : lit) {
        SCOPED_TRACE(p.name);
        plat::Bitmap* bm = plat::loadBitmap(program, p.name.c_str());
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ(plat::bitmapSize(bm).cx, p.width);
        EXPECT_EQ(plat::bitmapSize(bm).cy, p.height);
        // Fewer clear pixels than the area means at least one is pure white.
        EXPECT_LT(ClearCount(bm, p.width, p.height), p.width * p.height);
        plat::deleteBitmap(bm);
    }
}

// The panel draws its values into frames of the background: the bar areas
// and number fields must be black, the frames around the bars white.
TEST_F(ProgramPictures, OverlayLeavesTheValueAreasBlack) {
    plat::Bitmap* bm = plat::loadBitmap(program, "Overlay");
    ASSERT_NE(bm, nullptr);
    // Panel coordinates start at 1, so panel (62, 19) is bitmap pixel (61, 18).
    auto lit = [&](int px, int py) { return !Clear(bm, px - 1, py - 1); };  // panel coordinates
    for (int i = 0; i < 6; ++i) {
        // The six bars lie 12 rows apart, each with 8 value rows. For i = 5 these are rows 79 to
        // 86, with the frame on rows 78 and 87.
        int r = 12 * i;
        SCOPED_TRACE(i);
        for (int y = 19 + r; y <= 26 + r; ++y) {
            for (int x = 62; x <= 161; ++x) ASSERT_FALSE(lit(x, y)) << x << "," << y;
            for (int x = 171; x <= 200; ++x) ASSERT_FALSE(lit(x, y)) << x << "," << y;
            for (int x = 209; x <= 238; ++x) ASSERT_FALSE(lit(x, y)) << x << "," << y;
            EXPECT_TRUE(lit(61, y));
            EXPECT_TRUE(lit(162, y));
        }
        EXPECT_TRUE(lit(100, 18 + r));
        EXPECT_TRUE(lit(100, 27 + r));
    }
    // Panel coordinates again, far edges excluded: the first box covers x 8 to 38 and y 108 to
    // 120.
    struct Box { int x, y, w, h; } boxes[] = {{8, 108, 31, 13},  {55, 110, 13, 7}, {85, 110, 13, 7},
                                              {117, 110, 13, 7}, {147, 110, 6, 7}, {165, 110, 13, 7},
                                              {190, 108, 10, 12}, {211, 104, 14, 8}, {231, 104, 13, 8},
                                              {215, 113, 28, 8}};
    for (const Box& b : boxes)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) ASSERT_FALSE(lit(x, y)) << x << "," << y;
    plat::deleteBitmap(bm);
}

TEST_F(ProgramPictures, CursorsAndIconAreRegistered) {
    for (const char* name : {"BlackBeam", "CrossHair", "WhiteBeam"}) {
        const plat::CursorDef* c = plat::findCursor(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_NE(c->mask, nullptr) << name;
        EXPECT_TRUE(c->hotX >= 0 && c->hotX < c->width && c->hotY >= 0 && c->hotY < c->height) << name;
    }
    EXPECT_NE(plat::findIcon("QuillbexIcon"), nullptr);
}

TEST_F(ProgramPictures, LoadAllFillsEveryHandleAndDeleteEmptiesThem) {
    LoadAllBitmaps(program);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(qbxtest::traceLines().empty()) << qbxtest::traceLines().front();
    // This copies the pointers, so it must come after LoadAllBitmaps. An array is represented by
    // its last entry, which shows that loading went to the end. The copies are stale once
    // DeleteAllBitmaps has run, so the checks after it read the globals.
    plat::Bitmap* const singles[] = {hbmTitleTop, hbmTitleBottom, hbmTacticalPlanet, hbmGalacticPlanet, hbmAgriPlanet,
                                     hbmMiniArmy, hbmOverlay, hbmShield, hbmOn, hbmUp, hbmT, hbmP, hbmInstruction,
                                     hbmEntryBoxes, hbmCaret, hbmBeam[0], hbmBeam[1], hbmAlert[2], hbmInsignia[3],
                                     hbmPlanetInfo[7], hbmMiniInfo[3], hbmTorp[1], hbmTorpExp[3], hbmPlasma[1],
                                     hbmPlasmaExp[3], hbmShipExp[4], hbmBaseExp[6]};
    for (plat::Bitmap* bm : singles) EXPECT_NE(bm, nullptr);
    // Cloak entries 0..6 hold the resources numbered 6 down to 0.
    for (int k = 0; k < 8; ++k) {
        // k = 0 expects Cloak6, k = 6 expects Cloak0, and 7 stays 7.
        plat::Bitmap* expected = plat::loadBitmap(program, ("Cloak" + std::to_string(k == 7 ? 7 : 6 - k)).c_str());
        EXPECT_TRUE(SamePixels(hbmCloak[k], expected)) << k;
        plat::deleteBitmap(expected);
    }
    // Phase 1 keeps the fewest pixels of a ship, phases 5 and 6 nearly all.
    for (int k = 1; k < 6; ++k) EXPECT_LT(ClearCount(hbmCloak[k], 16, 16), ClearCount(hbmCloak[k + 1], 16, 16)) << k;
    // Of 256 pixels phase 1 may keep a quarter and phase 5 must keep 200. Phase 6 needs no limit
    // of its own, as the loop above demands more of it than of phase 5.
    EXPECT_LE(ClearCount(hbmCloak[1], 16, 16), 64);
    EXPECT_GE(ClearCount(hbmCloak[5], 16, 16), 200);
    plat::Bitmap* red = plat::loadBitmap(program, "RedAlert");
    EXPECT_TRUE(SamePixels(hbmAlert[0], red));
    plat::deleteBitmap(red);
    DeleteAllBitmaps();
    for (plat::Bitmap* bm : hbmCloak) EXPECT_EQ(bm, nullptr);
    EXPECT_EQ(hbmOverlay, nullptr);
    EXPECT_EQ(hbmCaret, nullptr);
}

TEST_F(ProgramPictures, AMissingPictureIsTracedAndLeftNull) {
    EXPECT_EQ(LoadOneBitmap(program, "NoSuchPicture"), nullptr);
    EXPECT_TRUE(qbxtest::traced("in LoadOneBitmap: null bitmap=NoSuchPicture"));
    plat::Bitmap* torp = LoadOneBitmap(program, "torp0");  // names match without regard to case
    EXPECT_NE(torp, nullptr);
    plat::deleteBitmap(torp);
}

TEST_F(ProgramPictures, ScoutsFillTheFirstSixteenShips) {
    plat::HeadlessHost host;  // counts the standard beeps
    // The host is a local object, so the pointer has to be reset to null before it goes out of
    // scope.
    plat::setHost(&host);
    LoadScoutBitmaps(program);
    for (int n = 0; n < 16; ++n) EXPECT_NE(hbmShip[n], nullptr) << n;
    // Scouts share hbmShip with the ship library's pictures, so this also needs the table to be
    // empty when the test starts.
    EXPECT_EQ(hbmShip[16], nullptr);
    EXPECT_EQ(host.beeps, 0);
    // A Klingon destroyer pointing right is image 212; with the scouts it is scout 4.
    EXPECT_EQ(ShipImage(2, 1, 4), 212);
    // Image 212 is hull 13 * 16 + heading 4. With UseScout only the heading counts, 212 % 16 = 4;
    // the check holds for either setting.
    EXPECT_EQ(ShipBitmap(212), UseScout ? hbmShip[4] : hbmShip[212]);
    EXPECT_EQ(ShipBitmap(-1), nullptr);
    // The last image is 479, so this is the first number past the table and must give null.
    EXPECT_EQ(ShipBitmap(480), nullptr);
    DeleteScoutBitmaps();
    for (int n = 0; n < 16; ++n) EXPECT_EQ(hbmShip[n], nullptr);

    // A module without them: each missing scout is traced and beeped.
    plat::Module* none = plat::loadLibrary((std::string(QBX_BIN_DIR) + "/SHIP.DLL").c_str());
    ASSERT_NE(none, nullptr);
    LoadScoutBitmaps(none);
    // The count was still 0 after the good load, so 16 means one beep for each scout.
    EXPECT_EQ(host.beeps, 16);
    EXPECT_TRUE(qbxtest::traced("in LoadScoutBitmaps: null bitmap=SCOUT000"));
    EXPECT_TRUE(qbxtest::traced("in LoadScoutBitmaps: null bitmap=SCOUT015"));
    plat::freeLibrary(none);
    plat::setHost(nullptr);
}

// --- the ship library ----------------------------------------------------------

std::string ShipDll() { return std::string(QBX_BIN_DIR) + "/SHIP.DLL"; }

// Loads the library and fills hbmShip anew for each test. The trace is cleared first, so its lines
// come from this load. TearDown deletes the pictures before it frees their module.
struct ShipLibrary : ::testing::Test {
    void SetUp() override {
        qbxtest::traceLines().clear();
        lib = plat::loadLibrary(ShipDll().c_str());
        ASSERT_NE(lib, nullptr);
        LoadShipBitmaps(lib);
    }
    void TearDown() override {
        DeleteShipBitmaps();
        plat::freeLibrary(lib);
    }
    plat::Module* lib = nullptr;
};

TEST_F(ShipLibrary, HoldsFourHundredEightyShipPictures) {
    EXPECT_TRUE(qbxtest::traceLines().empty());
    for (int n = 0; n < SHIP_PICTURES; ++n) {
        ASSERT_NE(hbmShip[n], nullptr) << n;
        ASSERT_EQ(plat::bitmapSize(hbmShip[n]).cx, 16);
        ASSERT_EQ(plat::bitmapSize(hbmShip[n]).cy, 16);
        int ink = ClearCount(hbmShip[n], 16, 16);
        EXPECT_GE(ink, 12) << n;
        EXPECT_LE(ink, 200) << n;
    }
    // TearDown calls this again, so it has to accept a table whose entries are already null.
    DeleteShipBitmaps();
    for (int n = 0; n < SHIP_PICTURES; ++n) ASSERT_EQ(hbmShip[n], nullptr);
}

// Headings turn clockwise from nose up: heading 4 is heading 0 turned a
// quarter to the right, heading 8 a half. The tactical view puts pixel (7, 7)
// on the ship's position, so that pixel is the centre of the turn.
TEST_F(ShipLibrary, HeadingsTurnClockwiseAboutTheCentre) {
    for (int hull = 0; hull < 30; ++hull) {
        // Each hull has 16 headings in a row: hull 29 takes entries 464 to 479.
        const plat::Bitmap* up = hbmShip[hull * 16];
        const plat::Bitmap* right = hbmShip[hull * 16 + 4];
        const plat::Bitmap* down = hbmShip[hull * 16 + 8];
        int total = 0, agreeRight = 0, agreeDown = 0;
        // A turn about (7, 7) maps 0 to 14 onto itself; row and column 15 have no counterpart and
        // are left out.
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) {
                if (!Clear(up, x, y)) continue;
                ++total;
                // A quarter turn takes (x, y) to (14 - y, x), so a nose at (7, 0) lands on (14,
                // 7). The half turn below takes it to (7, 14).
                agreeRight += Clear(right, 14 - y, x);
                agreeDown += Clear(down, 14 - x, 14 - y);
            }
        // Nine tenths in whole numbers: of 50 pixels 45 must be found again. Extra pixels in the
        // turned picture do not count against it.
        EXPECT_GE(agreeRight * 10, total * 9) << "hull " << hull;
        EXPECT_GE(agreeDown * 10, total * 9) << "hull " << hull;
    }
}

// Every race and class is a picture of its own, and the scout is the smallest
// and the battleship larger than it in every race.
TEST_F(ShipLibrary, HullsAreDistinctAndClassesDifferInSize) {
    // Compares the nose-up pictures of all 435 pairs of hulls.
    for (int a = 0; a < 30; ++a)
        for (int b = a + 1; b < 30; ++b) {
            int differ = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) differ += Clear(hbmShip[a * 16], x, y) != Clear(hbmShip[b * 16], x, y);
            EXPECT_GE(differ, 8) << "hulls " << a << " and " << b;
        }
    for (int race = 0; race < SHIP_RACES; ++race) {
        // Class 0 is the scout; another class with an equal count would fail too, as the
        // comparison is strict.
        int scout = ClearCount(hbmShip[ShipImage(int16_t(race), 0, 0)], 16, 16);
        for (int cls = 1; cls < SHIP_CLASSES; ++cls)
            EXPECT_LT(scout, ClearCount(hbmShip[ShipImage(int16_t(race), int16_t(cls), 0)], 16, 16)) << race << "," << cls;
    }
}

TEST(ShipLibraryLoading, AMissingPictureLeavesOnlyThatEntryEmpty) {
    std::ifstream in(ShipDll());
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    // The library is read as text. The cut runs from SHIP123's width line up to SHIP124's, so it
    // takes out the whole entry and needs the two to stand in that order.
    size_t from = all.find("#define SHIP123_width"), to = all.find("#define SHIP124_width");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    all.erase(from, to - from);
    std::string path = std::string(QBX_BIN_DIR) + "/gfx_test_SHIP.DLL";
    // The unnamed stream closes at the end of this statement, so the copy is fully written before
    // loadLibrary opens it.
    std::ofstream(path) << all;

    qbxtest::traceLines().clear();
    plat::Module* lib = plat::loadLibrary(path.c_str());
    ASSERT_NE(lib, nullptr);
    LoadShipBitmaps(lib);
    EXPECT_EQ(hbmShip[123], nullptr);
    int loaded = 0;
    for (plat::Bitmap* bm : hbmShip) loaded += bm != nullptr;
    EXPECT_EQ(loaded, 479);
    // Comparing the whole list also shows that nothing else was traced: the loader goes on past
    // the gap and fills the other 479 entries.
    EXPECT_EQ(qbxtest::traceLines(), std::vector<std::string>{"in LoadDllBitmaps: null bitmap=SHIP123"});
    DeleteShipBitmaps();
    plat::freeLibrary(lib);
    std::remove(path.c_str());
}

}  // namespace
