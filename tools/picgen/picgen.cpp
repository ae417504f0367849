// Draws the program's own pictures and writes them as XBM files into the
// directory given on the command line (resources/bitmaps).
//
// Ordinary pictures keep their shape in the clear (0) bits; the info panel
// background, the entry window's pictures (whose set bits show light grey on
// the black window) and the caret (whose set bits invert) are written with the
// lit pixels as 1 bits; cursors follow the cursor convention (1 = black, mask
// 1 = opaque). Text comes from the bitmap and outline fonts Debian installs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster.h"

using pic::Canvas;

namespace {

constexpr double Pi = 3.14159265358979323846;
std::string outDir;
int written = 0;

void Write(const std::string& name, const std::string& text) {
    std::string path = outDir + "/" + name + ".xbm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ++written;
}
// Shape in the clear bits.
void Save(const std::string& name, const Canvas& cv) { Write(name, pic::xbm(name, cv, false)); }
// Lit pixels in the set bits.
void SaveLit(const std::string& name, const Canvas& cv) { Write(name, pic::xbm(name, cv, true)); }

// --- text ------------------------------------------------------------------

FT_Library ft;

struct Font {
    FT_Face face = nullptr;
    int ascent = 0;
};

Font OpenFont(const char* path, int pixels) {
    Font f;
    if (FT_New_Face(ft, path, 0, &f.face) != 0) {
        std::fprintf(stderr, "picgen: cannot open %s\n", path);
        std::exit(1);
    }
    if (f.face->num_fixed_sizes > 0)
        FT_Select_Size(f.face, 0);
    else
        FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(pixels));
    f.ascent = int(f.face->size->metrics.ascender >> 6);
    return f;
}

// Draws text with its cell's top left at (x, top); returns the advance.
int Text(Canvas* cv, const Font& f, int x, int top, const std::string& s) {
    int pen = x;
    for (unsigned char ch : s) {
        if (FT_Load_Char(f.face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) continue;
        FT_GlyphSlot g = f.face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned r = 0; cv && r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                const unsigned char* row = bm.buffer + int(r) * bm.pitch;
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c / 8] >> (7 - c % 8)) & 1 : row[c] > 127;
                if (on) cv->set(pen + g->bitmap_left + int(c), top + f.ascent - g->bitmap_top + int(r));
            }
        pen += int(g->advance.x >> 6);
    }
    return pen - x;
}
int Width(const Font& f, const std::string& s) { return Text(nullptr, f, 0, 0, s); }
void Centered(Canvas& cv, const Font& f, int cx, int top, const std::string& s) { Text(&cv, f, cx - Width(f, s) / 2, top, s); }

Font misc4x6, misc5x7, misc6x10, helvB08, helvB10, titleFont, subtitleFont;

void OpenFonts() {
    if (FT_Init_FreeType(&ft) != 0) std::exit(1);
    const std::string misc = "/usr/share/fonts/X11/misc/", dpi75 = "/usr/share/fonts/X11/75dpi/",
                      ttf = "/usr/share/fonts/truetype/liberation/";
    misc4x6 = OpenFont((misc + "4x6.pcf.gz").c_str(), 6);
    misc5x7 = OpenFont((misc + "5x7.pcf.gz").c_str(), 7);
    misc6x10 = OpenFont((misc + "6x10.pcf.gz").c_str(), 10);
    helvB08 = OpenFont((dpi75 + "helvB08.pcf.gz").c_str(), 11);
    helvB10 = OpenFont((dpi75 + "helvB10.pcf.gz").c_str(), 14);
    titleFont = OpenFont((ttf + "LiberationSans-Bold.ttf").c_str(), 36);
    subtitleFont = OpenFont((ttf + "LiberationSerif-BoldItalic.ttf").c_str(), 26);
}

// --- shapes ----------------------------------------------------------------

// Midpoint circle of radius r about the centre of pixel (cx, cy).
void Circle(Canvas& cv, int cx, int cy, int r) {
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (auto& p : pts) cv.set(cx + p[0], cy + p[1]);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

// A deterministic stream of numbers in [0, 1).
struct Random {
    uint32_t s;
    double next() {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1u << 24);
    }
};

// --- tactical pictures -----------------------------------------------------

void Planets() {
    Canvas tac(25, 25);
    Circle(tac, 12, 12, 12);
    Save("TacticalPlanet", tac);

    Canvas gal(20, 20), agri(20, 20);
    Circle(gal, 5, 5, 5);
    Save("GalacticPlanet", gal);
    Circle(agri, 6, 6, 6);
    Circle(agri, 6, 6, 5);
    pic::paint(agri, pic::ringRegion(6.5, 6.5, 6.5, 1.9));
    Save("AgriPlanet", agri);

    // Resource icons inside the tactical planet; (7, 8) is the planet's centre.
    for (int bits = 0; bits < 8; ++bits) {
        Canvas cv(16, 16);
        if (bits & 1)  // a sprouting plant
            cv.art(5, 0, {"..#..", "#.#.#", ".###.", "..#..", "#.#.#", ".###.", "..#.."});
        if (bits & 2)  // a spanner
            cv.art(0, 8, {"...#..#", "...#..#", "...####", "..##...", ".##....", "##.....", "#......"});
        if (bits & 4)  // a fuel drop
            cv.art(8, 8, {"...#...", "..###..", ".#####.", ".#####.", "#######", "#######", ".#####."});
        Save("PlanetInfo" + std::to_string(bits), cv);
    }

    // Galactic marks: the thin circle with small repair and fuel symbols inside.
    for (int n = 0; n < 4; ++n) {
        Canvas cv(20, 20);
        Circle(cv, 5, 5, 5);
        if (n & 1) cv.art(2, 3, {"#.#", "###", ".#.", ".#.", ".#."});
        if (n & 2) cv.art(6, 3, {".#.", ".#.", "###", "###", ".#."});
        Save("MiniInfo" + std::to_string(n), cv);
    }

    Canvas army(8, 8);
    army.art(0, 0, {".#.", "###", ".#.", ".#.", "#.#", "#.#"});
    Save("MiniArmy", army);
}

void Torpedoes() {
    Canvas t0(8, 8), t1(8, 8), p0(8, 8), p1(8, 8);
    t0.art(0, 0, {".#.", "###", ".#."});
    t1.art(0, 0, {"#.#", ".#.", "#.#"});
    p0.art(0, 0, {"..#..", ".###.", "#####", ".###.", "..#.."});
    p1.art(0, 0, {"..#..", ".###.", "##.##", ".###.", "..#.."});
    Save("Torp0", t0);
    Save("Torp1", t1);
    Save("Plasma0", p0);
    Save("Plasma1", p1);

    const std::initializer_list<const char*> torpExp[4] = {
        {".#.", "###", ".#."}, {"###", "###", "###"}, {"#.#", ".#.", "#.#"}, {"#.#", "...", "#.#"}};
    const std::initializer_list<const char*> plasmaExp[4] = {
        {".....", ".###.", ".###.", ".###.", "....."},
        {"..#..", ".###.", "#####", ".###.", "..#.."},
        {"#.#.#", ".###.", "##.##", ".###.", "#.#.#"},
        {"#...#", "..#..", ".#.#.", "..#..", "#...#"}};
    for (int f = 0; f < 4; ++f) {
        Canvas a(8, 8), b(8, 8);
        a.art(0, 0, torpExp[f]);
        b.art(0, 0, plasmaExp[f]);
        Save("TorpExp" + std::to_string(f), a);
        Save("PlasmaExp" + std::to_string(f), b);
    }
}

// A burst at the centre of a 32x32 picture at time t in 0..1: a hot core
// that shrinks, a ragged shell that widens and thins, and debris flying out.
Canvas Burst(double t, double reach, uint32_t seed) {
    Canvas cv(32, 32);
    const double c = 15.5;
    double core = (1.0 - t) * reach * 0.42;
    if (core > 0.8) pic::paint(cv, pic::disc(c, c, core, core));
    Random rnd{seed};
    double shell = reach * (0.35 + 0.6 * t);
    double keep = 0.95 - 0.75 * t;  // the shell breaks up as it spreads
    for (int i = 0; i < 96; ++i) {
        double a = 2 * Pi * i / 96 + rnd.next() * 0.05;
        double r = shell * (0.85 + 0.3 * rnd.next());
        if (rnd.next() < keep) cv.set(int(c + r * std::cos(a)), int(c + r * std::sin(a)));
    }
    for (int i = 0; i < 28; ++i) {  // debris: fixed directions and speeds, so frames follow each other
        double a = 2 * Pi * rnd.next(), speed = 0.55 + 0.45 * rnd.next();
        double r = reach * (0.25 + 0.85 * t) * speed;
        int x = int(c + r * std::cos(a)), y = int(c + r * std::sin(a));
        cv.set(x, y);
        if (t < 0.6) {  // early fragments are larger
            cv.set(x + 1, y);
            cv.set(x, y + 1);
        }
    }
    if (t < 0.3)  // the flash throws short rays
        for (int i = 0; i < 8; ++i) {
            double a = Pi / 4 * i + Pi / 8;
            cv.line(int(c + core * std::cos(a)), int(c + core * std::sin(a)), int(c + (core + reach * 0.35) * std::cos(a)),
                    int(c + (core + reach * 0.35) * std::sin(a)));
        }
    return cv;
}

void Explosions() {
    for (int f = 0; f < 5; ++f) Save("ShipExp" + std::to_string(f), Burst(f / 4.0, 12.0, 7));
    for (int f = 0; f < 7; ++f) {
        Canvas cv = Burst(f / 6.0, 15.5, 11);
        if (f >= 2) Circle(cv, 15, 15, std::min(15, 8 + f + f / 2));  // the shock wave of the base's reactor
        Save("BaseExp" + std::to_string(f), cv);
    }
}

void ShipMarks() {
    Canvas shield(18, 18);
    Circle(shield, 8, 8, 8);
    Save("BigShield", shield);

    // Cloak masks keep the ship where their shape is: resource n keeps less as n grows.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    static const int kept[7] = {15, 14, 12, 9, 6, 3, 1};  // sixteenths, for resource 0..6
    for (int n = 0; n < 7; ++n) {
        Canvas cv(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (bayer[y % 4][x % 4] < kept[n]) cv.set(x, y);
        Save("Cloak" + std::to_string(n), cv);
    }
    Canvas ring(16, 16);  // a fully cloaked ship: a ring of dots
    for (int i = 0; i < 16; ++i) {
        double a = 2 * Pi * i / 16;
        ring.set(int(std::lround(7 + 6.6 * std::cos(a))), int(std::lround(7 + 6.6 * std::sin(a))));
    }
    Save("Cloak7", ring);

    // Scout pictures: a round hull trailing a short line, one per heading.
    pic::Region scout = pic::unite({pic::disc(7.5, 6.5, 3.2, 3.2), pic::capsule(7.5, 9.0, 7.5, 14.2, 0.6)});
    for (int dir = 0; dir < 16; ++dir) {
        Canvas cv(16, 16);
        pic::paint(cv, pic::rotate(scout, dir * Pi / 8, 7.5, 7.5), 0.45);
        char name[16];
        std::snprintf(name, sizeof name, "SCOUT%03d", dir);
        Save(name, cv);
    }
}

// --- info panel ------------------------------------------------------------

void Indicators() {
    Canvas on(16, 16), up(16, 16), t(16, 16), p(16, 16), upArrow(16, 16), downArrow(16, 16);
    const std::initializer_list<const char*> letterO = {".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."};
    const std::initializer_list<const char*> letterN = {"##..##", "###.##", "######", "##.###", "##..##", "##..##", "##..##"};
    const std::initializer_list<const char*> letterU = {"##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."};
    const std::initializer_list<const char*> letterP = {"#####.", "##..##", "##..##", "#####.", "##....", "##....", "##...."};
    const std::initializer_list<const char*> letterT = {"######", "######", "..##..", "..##..", "..##..", "..##..", "..##.."};
    on.art(0, 0, letterO);
    on.art(7, 0, letterN);
    up.art(0, 0, letterU);
    up.art(7, 0, letterP);
    t.art(0, 0, letterT);
    p.art(0, 0, letterP);
    const std::initializer_list<const char*> arrow = {"....##....", "...####...", "..######..", ".########.", "##########",
                                                      "...####...", "...####...", "...####...", "...####...", "...####...",
                                                      "...####...", "...####..."};
    upArrow.art(0, 0, arrow);
    std::vector<const char*> rows(arrow);
    for (int y = 0; y < 12; ++y) downArrow.art(0, y, {rows[size_t(11 - y)]});
    Save("On", on);
    Save("Up", up);
    Save("T", t);
    Save("P", p);
    Save("UpArrow", upArrow);
    Save("DownArrow", downArrow);

    const char* words[3] = {"Red", "Yellow", "Green"};
    const char* names[3] = {"RedAlert", "YellowAlert", "GreenAlert"};
    for (int i = 0; i < 3; ++i) {
        Canvas cv(31, 13);
        Centered(cv, helvB10, 15, 0, words[i]);
        Save(names[i], cv);
    }
}

// Stored as it is shown: white labels and frames on black.
void Overlay() {
    Canvas cv(249, 121);
    // Panel coordinates: the picture is drawn at (1, 1).
    auto px = [&](int x, int y) { cv.set(x - 1, y - 1); };
    auto text = [&](const Font& f, int x, int top, const std::string& s) { Text(&cv, f, x - 1, top - 1, s); };
    auto right = [&](const Font& f, int r, int top, const std::string& s) { text(f, r - Width(f, s), top, s); };
    auto center = [&](const Font& f, int c, int top, const std::string& s) { text(f, c - Width(f, s) / 2, top, s); };

    text(misc5x7, 62, 7, "0%");
    center(misc5x7, 112, 7, "50%");
    right(misc5x7, 163, 7, "100%");
    for (int x = 62; x <= 162; x += 10) px(x, 15), px(x, 16);  // scale ticks every ten percent
    right(misc5x7, 201, 7, "curr");
    text(misc5x7, 209, 7, "max");

    const char* labels[6] = {"Shield:", "Damage:", "Fuel:", "Warp:", "W Temp:", "E Temp:"};
    for (int i = 0; i < 6; ++i) {
        int r = 12 * i;
        right(helvB08, 58, 17 + r, labels[i]);
        cv.frame(61 - 1, 18 + r - 1, 162 - 1, 27 + r - 1);  // around the bar area 62..161, 19..26
        cv.line(206 - 1, 18 + r - 1, 203 - 1, 26 + r - 1);  // between current and maximum
    }

    // The indicator boxes along the bottom, closed below by the panel's frame.
    const int edges[9] = {0, 47, 76, 106, 140, 159, 184, 206, 250};
    const char* boxes[8] = {"Condition", "Repair", "Shield", "Cloaking", "T/P", "Lock", "Beam", "Army"};
    cv.hline(0, 248, 97 - 1);
    for (int b = 0; b < 8; ++b) {
        if (b > 0) cv.vline(edges[b] - 1, 97 - 1, 120);
        center(misc4x6, (edges[b] + edges[b + 1] + 1) / 2, 98, boxes[b]);
    }
    cv.line(229 - 1, 104 - 1, 227 - 1, 111 - 1);  // armies carried / capacity
    SaveLit("Overlay", cv);
}

// --- entry window ----------------------------------------------------------

// Faint stars scattered over the black parts of a picture.
void Stars(Canvas& cv, uint32_t seed, int count) {
    Random rnd{seed};
    for (int i = 0; i < count; ++i) {
        int x = int(rnd.next() * cv.w), y = int(rnd.next() * cv.h);
        if (!cv.get(x - 1, y) && !cv.get(x + 1, y) && !cv.get(x, y - 1) && !cv.get(x, y + 1)) cv.set(x, y);
    }
}

void Titles() {
    Canvas top(202, 77);
    top.frame(0, 0, 201, 76);
    top.frame(2, 2, 199, 74);
    Centered(top, titleFont, 101, 14, "QUILLBEX");
    top.hline(20, 181, 58);
    Centered(top, misc6x10, 101, 62, "space combat by modem");
    Stars(top, 3, 40);
    SaveLit("TitleTop", top);

    Canvas bottom(202, 77);
    Circle(bottom, 30, 40, 22);  // a planet with its ring
    pic::paint(bottom, pic::subtract(pic::disc(30.5, 40.5, 14, 14), pic::disc(34.5, 36.5, 13, 13)));
    pic::paint(bottom, pic::subtract(pic::disc(30.5, 40.5, 30, 7), pic::disc(30.5, 40.5, 26, 4.6)));
    Text(&bottom, subtitleFont, 60, 8, "Forty Worlds");
    Text(&bottom, subtitleFont, 78, 38, "Four Races");
    Stars(bottom, 9, 50);
    SaveLit("TitleBottom", bottom);
}

void Instruction() {
    Canvas cv(273, 65);
    Centered(cv, misc6x10, 136, 0, "Point at a race and type a ship key,");
    Centered(cv, misc6x10, 136, 11, "or click a race to join it.");
    const char* keys[6][2] = {{"c", "Cruiser"}, {"d", "Destroyer"}, {"b", "Battle Ship"},
                              {"s", "Scout"}, {"a", "Assault Ship"}, {"o", "Outpost (Star Base)"}};
    for (int k = 0; k < 6; ++k) {
        int x = k % 2 == 0 ? 8 : 120, y = 28 + 12 * (k / 2);
        cv.frame(x, y - 1, x + 9, y + 10);  // a key cap
        Text(&cv, misc6x10, x + 2, y, keys[k][0]);
        Text(&cv, misc6x10, x + 14, y, keys[k][1]);
    }
    SaveLit("Instruction", cv);
}

void EntryBoxes() {
    Canvas cv(374, 74);  // drawn at (1, 301) of the entry window
    const char* races[4] = {"Federation", "Romulan", "Klingon", "Orion"};
    for (int i = 0; i < 4; ++i) {
        cv.vline(75 * (i + 1) - 1, 0, 73);
        Centered(cv, misc6x10, 75 * i + 37, 3, races[i]);
        cv.hline(75 * i + 8, 75 * i + 66, 14);
        Text(&cv, misc4x6, 75 * i + 36, 56, "players");
    }
    cv.vline(373, 0, 73);
    // The quit emblem; the countdown is written into its upper half.
    pic::paint(cv, pic::ringRegion(336.5, 36.5, 34.5, 2.2));
    Circle(cv, 336, 36, 29);
    Centered(cv, misc6x10, 337, 43, "QUIT");
    SaveLit("EntryBoxes", cv);

    const char* abbrev[4] = {"FED", "ROM", "KLI", "ORI"};
    const pic::Region emblems[4] = {
        // an arrowhead
        pic::polygon({{10.5, 0.5}, {20.0, 17.0}, {10.5, 11.5}, {1.0, 17.0}}),
        // a bird with spread wings
        pic::unite({pic::disc(10.5, 3.5, 2.6, 2.6),
                    pic::polygon({{10.5, 5.0}, {20.5, 1.0}, {17.0, 9.0}, {12.5, 11.0}, {10.5, 17.0}, {8.5, 11.0},
                                  {4.0, 9.0}, {0.5, 1.0}})}),
        // three blades about a hub
        pic::unite({pic::disc(10.5, 9.5, 3.0, 3.0), pic::polygon({{10.5, 0.0}, {13.0, 8.0}, {8.0, 8.0}}),
                    pic::polygon({{20.5, 17.5}, {11.0, 12.5}, {14.5, 8.5}}),
                    pic::polygon({{0.5, 17.5}, {6.5, 8.5}, {10.0, 12.5}})}),
        // a four-pointed star in a ring
        pic::unite({pic::polygon({{10.5, 0.0}, {12.3, 7.2}, {19.5, 9.0}, {12.3, 10.8}, {10.5, 18.0}, {8.7, 10.8},
                                  {1.5, 9.0}, {8.7, 7.2}}),
                    pic::ringRegion(10.5, 9.0, 6.0, 1.2)}),
    };
    for (int i = 0; i < 4; ++i) {
        Canvas ins(21, 26);
        pic::paint(ins, emblems[i]);
        Centered(ins, misc5x7, 11, 19, abbrev[i]);
        Save("Insignia" + std::to_string(i), ins);
    }
}

// --- window furniture ------------------------------------------------------

void Caret() {
    Canvas cv(7, 15);  // a block caret: every pixel inverts
    cv.fill(0, 0, 6, 14);
    SaveLit("Caret", cv);
}

// A cursor: its picture (1 = black) and a mask one pixel wider all round.
void Cursor(const std::string& name, const Canvas& shape, bool white, int hotX, int hotY) {
    Canvas mask(shape.w, shape.h), bits(shape.w, shape.h);
    for (int y = 0; y < shape.h; ++y)
        for (int x = 0; x < shape.w; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) near |= shape.get(x + dx, y + dy);
            mask.set(x, y, near);
            bits.set(x, y, near && (shape.get(x, y) != white));
        }
    Write(name, pic::xbm(name, bits, true, hotX, hotY));
    Write(name + "Mask", pic::xbm(name + "Mask", mask, true));
}

void Cursors() {
    Canvas beam(16, 16);
    beam.art(4, 1, {"###.###", "...#...", "...#...", "...#...", "...#...", "...#...", "..###..", "...#...", "...#...",
                    "...#...", "...#...", "...#...", "...#...", "###.###"});
    Cursor("BlackBeam", beam, false, 7, 8);
    Cursor("WhiteBeam", beam, true, 7, 8);

    Canvas cross(16, 16);
    cross.vline(7, 0, 5);
    cross.vline(7, 9, 14);
    cross.hline(0, 5, 7);
    cross.hline(9, 14, 7);
    cross.set(7, 7);
    Cursor("CrossHair", cross, false, 7, 7);

    // The program's icon: a dart crossing a ringed planet.
    Canvas icon(32, 32);
    pic::paint(icon, pic::ringRegion(14.5, 14.5, 12.5, 2.4));
    pic::paint(icon, pic::polygon({{30.5, 30.5}, {15.0, 24.0}, {20.0, 20.0}, {24.0, 15.0}}));
    pic::paint(icon, pic::disc(14.5, 14.5, 5.0, 5.0));
    Save("QuillbexIcon", icon);
}

// The corner window's caption buttons: a raised button and its pressed state.
void Button(const std::string& name, bool pressed, std::initializer_list<const char*> glyph, int gx, int gy) {
    Canvas cv(18, 18);
    cv.frame(0, 0, 17, 17);
    int shift = pressed ? 1 : 0;
    if (pressed) {
        cv.hline(1, 16, 1);
        cv.vline(1, 1, 16);
    } else {
        cv.hline(1, 16, 16);
        cv.vline(16, 1, 16);
        cv.hline(2, 15, 15);
        cv.vline(15, 2, 15);
    }
    cv.art(gx + shift, gy + shift, glyph);
    Save(name, cv);
}

void Buttons() {
    const std::initializer_list<const char*> down = {"#######", ".#####.", "..###..", "...#..."};
    const std::initializer_list<const char*> both = {"...#...", "..###..", ".#####.", "#######", ".......",
                                                     "#######", ".#####.", "..###..", "...#..."};
    Button("OBM_REDUCE", false, down, 5, 6);
    Button("OBM_REDUCED", true, down, 5, 6);
    Button("OBM_RESTORE", false, both, 5, 3);
    Button("OBM_RESTORED", true, both, 5, 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picgen OUTPUT_DIRECTORY\n");
        return 2;
    }
    outDir = argv[1];
    OpenFonts();
    Planets();
    Torpedoes();
    Explosions();
    ShipMarks();
    Indicators();
    Overlay();
    Titles();
    Instruction();
    EntryBoxes();
    Caret();
    Cursors();
    Buttons();
    std::printf("picgen: %d files written to %s\n", written, outDir.c_str());
    return 0;
}
