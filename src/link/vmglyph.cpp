// Shapes for the characters a full-screen program draws with and the
// console font may not have: lines meet at the cell's centre and run to its
// edges, so boxes join up whatever the font.
#include "link/vmglyph.h"

#include <cstdlib>

namespace {

// Which of the four arms from the cell's centre a box-drawing character
// has; heavy, double, dashed and rounded forms are drawn as light lines.
enum : uint8_t { ArmLeft = 1, ArmRight = 2, ArmUp = 4, ArmDown = 8 };
struct BoxRange {
    uint32_t from, to;
    uint8_t arms;
};
constexpr uint8_t Horizontal = ArmLeft | ArmRight, Vertical = ArmUp | ArmDown;
const BoxRange BoxRanges[] = {
    // Light, heavy and dashed lines.
    {0x2500, 0x2501, Horizontal}, {0x2502, 0x2503, Vertical}, {0x2504, 0x2505, Horizontal},
    {0x2506, 0x2507, Vertical}, {0x2508, 0x2509, Horizontal}, {0x250A, 0x250B, Vertical},
    // Corners, tees and crosses, light and heavy mixed.
    {0x250C, 0x250F, ArmRight | ArmDown}, {0x2510, 0x2513, ArmLeft | ArmDown},
    {0x2514, 0x2517, ArmRight | ArmUp}, {0x2518, 0x251B, ArmLeft | ArmUp},
    {0x251C, 0x2523, Vertical | ArmRight}, {0x2524, 0x252B, Vertical | ArmLeft},
    {0x252C, 0x2533, Horizontal | ArmDown}, {0x2534, 0x253B, Horizontal | ArmUp},
    {0x253C, 0x254B, Horizontal | Vertical}, {0x254C, 0x254D, Horizontal}, {0x254E, 0x254F, Vertical},
    // Double lines.
    {0x2550, 0x2550, Horizontal}, {0x2551, 0x2551, Vertical},
    {0x2552, 0x2554, ArmRight | ArmDown}, {0x2555, 0x2557, ArmLeft | ArmDown},
    {0x2558, 0x255A, ArmRight | ArmUp}, {0x255B, 0x255D, ArmLeft | ArmUp},
    {0x255E, 0x2560, Vertical | ArmRight}, {0x2561, 0x2563, Vertical | ArmLeft},
    {0x2564, 0x2566, Horizontal | ArmDown}, {0x2567, 0x2569, Horizontal | ArmUp},
    {0x256A, 0x256C, Horizontal | Vertical},
    // Rounded corners, half lines, and lines of a light and a heavy half.
    {0x256D, 0x256D, ArmRight | ArmDown}, {0x256E, 0x256E, ArmLeft | ArmDown},
    {0x256F, 0x256F, ArmLeft | ArmUp}, {0x2570, 0x2570, ArmRight | ArmUp},
    {0x2574, 0x2574, ArmLeft}, {0x2575, 0x2575, ArmUp}, {0x2576, 0x2576, ArmRight}, {0x2577, 0x2577, ArmDown},
    {0x2578, 0x2578, ArmLeft}, {0x2579, 0x2579, ArmUp}, {0x257A, 0x257A, ArmRight}, {0x257B, 0x257B, ArmDown},
    {0x257C, 0x257C, Horizontal}, {0x257D, 0x257D, Vertical}, {0x257E, 0x257E, Horizontal}, {0x257F, 0x257F, Vertical},
};

uint8_t BoxArms(uint32_t ch) {
    for (const BoxRange& r : BoxRanges)
        if (ch >= r.from && ch <= r.to) return r.arms;
    return 0;
}

void Line(plat::Dc* dc, int x0, int y0, int x1, int y1, plat::Color ink) {
    plat::Pen pen{plat::PenStyle::Solid, ink};
    plat::Pen* previous = plat::selectPen(dc, &pen);
    plat::moveTo(dc, x0, y0);
    plat::lineTo(dc, x1, y1);
    plat::selectPen(dc, previous);
}

void Box(plat::Dc* dc, const plat::Rect& c, uint8_t arms, plat::Color ink) {
    const int cx = c.left + c.width() / 2, cy = c.top + c.height() / 2;
    if (arms & ArmLeft) Line(dc, c.left, cy, cx + 1, cy, ink);
    if (arms & ArmRight) Line(dc, cx, cy, c.right, cy, ink);
    if (arms & ArmUp) Line(dc, cx, c.top, cx, cy + 1, ink);
    if (arms & ArmDown) Line(dc, cx, cy, cx, c.bottom, ink);
}

void Diamond(plat::Dc* dc, const plat::Rect& c, plat::Color ink) {
    const int cx = c.left + c.width() / 2, cy = c.top + c.height() / 2;
    const int r = (c.width() - 1) / 2;
    for (int dy = -r; dy <= r; ++dy) {
        const int half = r - std::abs(dy);
        Line(dc, cx - half, cy + dy, cx + half + 1, cy + dy, ink);
    }
}

void Checkerboard(plat::Dc* dc, const plat::Rect& c, plat::Color ink) {
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left + (y - c.top) % 2; x < c.right; x += 2) plat::setPixel(dc, x, y, ink);
}

// The scan lines of the old terminals' cell, 1 at the top and 9 at the bottom; 5 is the box line.
void ScanLine(plat::Dc* dc, const plat::Rect& c, int scan, plat::Color ink) {
    const int y = c.top + (scan - 1) * (c.height() - 1) / 8;
    Line(dc, c.left, y, c.right, y, ink);
}

// Letters of three by five pixels, a row a byte, for the control pictures.
struct Letter {
    char name;
    uint8_t rows[5];
};
const Letter Letters[] = {
    {'H', {5, 5, 7, 5, 5}}, {'T', {7, 2, 2, 2, 2}}, {'F', {7, 4, 6, 4, 4}}, {'C', {3, 4, 4, 4, 3}},
    {'R', {6, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'N', {5, 7, 7, 7, 5}}, {'V', {5, 5, 5, 5, 2}},
};

void TinyLetter(plat::Dc* dc, int x, int y, char name, plat::Color ink) {
    for (const Letter& l : Letters) {
        if (l.name != name) continue;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 3; ++i)
                if (l.rows[j] & (4 >> i)) plat::setPixel(dc, x + i, y + j, ink);
    }
}

// A control picture: its two letters, one above the other, the second to the right.
void ControlPicture(plat::Dc* dc, const plat::Rect& c, const char* letters, plat::Color ink) {
    TinyLetter(dc, c.left, c.top + 1, letters[0], ink);
    TinyLetter(dc, c.right - 3, c.top + c.height() / 2, letters[1], ink);
}

// A chevron pointing left (less) or right (greater) over a bar.
void Inequality(plat::Dc* dc, const plat::Rect& c, bool less, plat::Color ink) {
    const int l = c.left + 1, r = c.right - 2;
    const int top = c.top + c.height() / 4, bottom = c.top + c.height() * 5 / 8, mid = (top + bottom) / 2;
    const int tip = less ? l : r, ends = less ? r : l;
    Line(dc, ends, top, tip, mid, ink);
    Line(dc, tip, mid, ends, bottom, ink);
    plat::setPixel(dc, ends, bottom, ink);
    Line(dc, l, bottom + 2, r + 1, bottom + 2, ink);
}

bool MissingShape(plat::Dc* dc, const plat::Rect& c, uint32_t ch, plat::Color ink) {
    switch (ch) {
    case 0x25C6: Diamond(dc, c, ink); return true;
    case 0x2409: ControlPicture(dc, c, "HT", ink); return true;
    case 0x240C: ControlPicture(dc, c, "FF", ink); return true;
    case 0x240D: ControlPicture(dc, c, "CR", ink); return true;
    case 0x240A: ControlPicture(dc, c, "LF", ink); return true;
    case 0x2424: ControlPicture(dc, c, "NL", ink); return true;
    case 0x240B: ControlPicture(dc, c, "VT", ink); return true;
    case 0x23BA: ScanLine(dc, c, 1, ink); return true;
    case 0x23BB: ScanLine(dc, c, 3, ink); return true;
    case 0x23BC: ScanLine(dc, c, 7, ink); return true;
    case 0x23BD: ScanLine(dc, c, 9, ink); return true;
    case 0x2264:
    case 0x2A7D: Inequality(dc, c, true, ink); return true;
    case 0x2265:
    case 0x2A7E: Inequality(dc, c, false, ink); return true;
    default: return false;
    }
}

}  // namespace

bool VmDrawShape(plat::Dc* dc, const plat::Rect& cell, uint32_t ch, plat::Color ink, plat::Font* font) {
    if (const uint8_t arms = BoxArms(ch)) {
        Box(dc, cell, arms, ink);
        return true;
    }
    // A font's shade is a pattern of its own, seldom a checkerboard at this size.
    if (ch == 0x2592) {
        Checkerboard(dc, cell, ink);
        return true;
    }
    return !plat::fontHasChar(font, ch) && !VmStandIn(ch, font) && MissingShape(dc, cell, ch, ink);
}

// The slanted less- and greater-or-equal of the DEC set as their upright forms.
uint32_t VmStandIn(uint32_t ch, plat::Font* font) {
    const uint32_t standIn = ch == 0x2A7D ? 0x2264 : ch == 0x2A7E ? 0x2265 : 0;
    return standIn && plat::fontHasChar(font, standIn) ? standIn : 0;
}
