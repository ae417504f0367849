// Reading text back from painted pixels: a line as the font draws it by
// itself, compared with what a window or bitmap shows at a place.
#pragma once
#include <algorithm>
#include <string>

#include "platform/draw.h"
#include "platform/font.h"
#include "platform/window.h"

namespace qbxtext {

// The 6x10 face of the message window and the input line, from the font
// file the build puts beside the programs.
inline plat::Font* SixByTen() {
    static plat::Font* font = [] {
        plat::addFontFile(QBX_BIN_DIR "/6x10.FON", "Six By Ten");
        return plat::createFont("Six By Ten", 10);
    }();
    return font;
}

inline plat::TextMetrics MetricsOf(plat::Font* font) {
    plat::Dc* dc = plat::createMemoryDc(nullptr);
    plat::selectFont(dc, font);
    plat::TextMetrics tm = plat::textMetrics(dc);
    plat::deleteDc(dc);
    return tm;
}

inline int LineHeight(plat::Font* font) {
    plat::TextMetrics tm = MetricsOf(font);
    return tm.height + tm.externalLeading;
}

inline int CharWidth(plat::Font* font) { return MetricsOf(font).aveCharWidth; }

// A colour bitmap, like the screen's.
inline plat::Bitmap* ColorBitmap(int w, int h) {
    plat::Dc* screen = plat::getDc(nullptr);
    plat::Bitmap* bm = plat::createCompatibleBitmap(screen, w, h);
    plat::releaseDc(nullptr, screen);
    return bm;
}

// The text drawn alone, opaque, in fg on bg.
inline plat::Surface Rendered(plat::Font* font, const std::string& text, plat::Color fg, plat::Color bg) {
    plat::Dc* mem = plat::createMemoryDc(nullptr);
    plat::selectFont(mem, font);
    plat::Size size = plat::textExtent(mem, text.data(), int(text.size()));
    plat::Bitmap* bm = ColorBitmap(size.cx, size.cy);
    plat::selectBitmap(mem, bm);
    plat::setTextColor(mem, fg);
    plat::setBkColor(mem, bg);
    plat::textOut(mem, 0, 0, text.data(), int(text.size()));
    plat::Surface copy = *plat::dcSurface(mem);
    plat::deleteDc(mem);
    plat::deleteBitmap(bm);
    return copy;
}

// Pixels at (x, y) of the surface that differ from the reference's first
// `rows` rows; pixels outside the surface count as different.
inline int Mismatches(const plat::Surface& s, int x, int y, const plat::Surface& ref, int rows = 1 << 30) {
    int bad = 0;
    for (int j = 0; j < std::min(rows, ref.height); ++j)
        for (int i = 0; i < ref.width; ++i) {
            int px = x + i, py = y + j;
            bool inside = px >= 0 && py >= 0 && px < s.width && py < s.height;
            bad += !inside || s.at(px, py) != ref.at(i, j);
        }
    return bad;
}

// Pixels of r (clipped to the surface) that are not c.
inline int CountNot(const plat::Surface& s, plat::Rect r, plat::Color c) {
    int n = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, s.height); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, s.width); ++x) n += s.at(x, y) != c;
    return n;
}

// True when the surface shows exactly this text (padded with blanks to
// `columns`) at (x, y).
inline bool ShowsLine(const plat::Surface& s, plat::Font* font, int x, int y, std::string text, int columns,
                      plat::Color fg, plat::Color bg) {
    text.resize(size_t(columns), ' ');
    return Mismatches(s, x, y, Rendered(font, text, fg, bg)) == 0;
}

}  // namespace qbxtext
