// Software drawing onto 32-bit surfaces: bitmaps, pens, brushes, contexts,
// raster-operation blits, fills, rectangles and one-pixel lines. Text lives
// with the fonts in font.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/damage.h"
#include "platform/dc_internal.h"

namespace plat {

namespace {

constexpr Color White = 0xFFFFFF;

// Dashed pens draw 6 pixels and skip 2; dotted pens draw every other pixel.
// The skipped pixels keep what is under them in either background mode.
constexpr int DashOn = 6;
constexpr int DashPeriod = 8;

Brush stockBrushes[] = {
    {false, 0xFFFFFF}, {false, 0xC0C0C0}, {false, 0x808080}, {false, 0x000000}, {true, 0},
};
Pen stockPens[] = {
    {PenStyle::Solid, 0x000000}, {PenStyle::Solid, 0xFFFFFF}, {PenStyle::Null, 0},
};

// Every memory context starts with this one-pixel picture, which is never deleted.
Bitmap& stockBitmap() {
    static Bitmap bm{true, Surface(1, 1, 0)};
    return bm;
}

bool isStockBrush(const Brush* b) { return b >= std::begin(stockBrushes) && b < std::end(stockBrushes); }
bool isStockPen(const Pen* p) { return p >= std::begin(stockPens) && p < std::end(stockPens); }

int liveCounts[4];

bool isMono(const Dc* dc) { return dc->memory && dc->bitmap && dc->bitmap->mono; }

// A colour as it lands on the context's surface: monochrome surfaces keep
// only black and white, whichever is nearer.
Color onTarget(const Dc* dc, Color c) {
    if (!isMono(dc)) return c & 0xFFFFFF;
    return int(redOf(c)) + greenOf(c) + blueOf(c) >= 3 * 128 ? White : 0;
}

Rect surfaceBounds(const Surface& s) { return {0, 0, s.width, s.height}; }

// The part of the target a context may touch.
Rect drawable(const Dc* dc) { return intersect(dc->clip, surfaceBounds(*dc->target)); }

Rect toTarget(const Dc* dc, const Rect& r) {
    return {r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x, r.bottom + dc->origin.y};
}

// r: the target pixels an operation may have touched.
void changed(const Dc* dc, const Rect& r) {
    if (dc->wnd) markSurfaceChanged(dc->wnd, intersect(r, drawable(dc)));
}

Rect lineBounds(const Dc* dc, Point a, Point b) {
    return toTarget(dc, {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
}

void fillTarget(Dc* dc, const Rect& r, Color c) {
    Rect t = intersect(toTarget(dc, r), drawable(dc));
    if (t.empty()) return;
    // One row pixel by pixel, the others as copies of it: a copy moves whole
    // blocks at a time, which matters for a view clearing its frame each update.
    Color* first = &dc->target->at(t.left, t.top);
    std::fill(first, first + t.width(), c);
    for (int y = t.top + 1; y < t.bottom; ++y) std::copy(first, first + t.width(), &dc->target->at(t.left, y));
}

// Applies rop to every pixel of dr on dst from the source pixels starting
// at (sx, sy) of src, each passed through map first.
template <class Map, class Op>
void blitRows(Surface& dst, const Surface& src, const Rect& dr, int sx, int sy, Map map, Op op) {
    const int w = dr.width();
    for (int y = dr.top; y < dr.bottom; ++y) {
        Color* d = &dst.at(dr.left, y);
        const Color* s = src.pixels.data() + size_t(sy + (y - dr.top)) * size_t(src.width) + size_t(sx);
        for (int i = 0; i < w; ++i) d[i] = op(d[i], map(s[i]));
    }
}

template <class Map>
void blitWith(Rop rop, Surface& dst, const Surface& src, const Rect& dr, int sx, int sy, Map map) {
    switch (rop) {
        case Rop::Copy: blitRows(dst, src, dr, sx, sy, map, [](Color, Color s) { return s; }); break;
        case Rop::Paint: blitRows(dst, src, dr, sx, sy, map, [](Color d, Color s) { return d | s; }); break;
        case Rop::And: blitRows(dst, src, dr, sx, sy, map, [](Color d, Color s) { return d & s; }); break;
        default: break;
    }
}

void blitSource(Dc* dst, const Rect& dr, const Surface& src, int sx, int sy, Rop rop, bool srcMono, Color srcBk) {
    const bool dstMono = isMono(dst);
    if (srcMono && !dstMono) {
        const Color fg = dst->text & 0xFFFFFF, bg = dst->bk & 0xFFFFFF;
        blitWith(rop, *dst->target, src, dr, sx, sy, [fg, bg](Color s) { return s ? bg : fg; });
    } else if (!srcMono && dstMono) {
        const Color key = srcBk & 0xFFFFFF;
        blitWith(rop, *dst->target, src, dr, sx, sy, [key](Color s) { return s == key ? White : 0; });
    } else {
        blitWith(rop, *dst->target, src, dr, sx, sy, [](Color s) { return s; });
    }
}

// A plain copy onto a window writes and reports only the pixels that differ,
// so a view that repaints its whole frame damages only what moved. Each row's
// runs of differing pixels are found, and runs in touching rows that overlap
// become one rectangle: separate objects are reported apart.

// Rows are compared a block at a time, many times faster than pixel by
// pixel, then in small steps and pixels only inside the block that differs.
constexpr int CompareBlock = 64;
constexpr int CompareStep = 4;  // what same4 compares

// A run of differences ends at this many equal pixels, in whole steps of it
// from the run's start: a closer gap costs less presented than another box.
constexpr int RunGap = 16;

// Blocks go to the library's comparison, the widest vectors this machine
// has; a few pixels are compared in one vector register, with no call.
bool same(const Color* a, const Color* b, int n) { return std::memcmp(a, b, size_t(n) * sizeof(Color)) == 0; }

using Pixels4 = Color __attribute__((vector_size(16)));

bool same4(const Color* a, const Color* b) {
    Pixels4 x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    const Pixels4 diff = x ^ y;
    uint64_t halves[2];
    std::memcpy(halves, &diff, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// The first of n pixels that differs (n when none does).
int firstDifference(const Color* a, const Color* b, int n) {
    int i = 0;
    while (i + CompareBlock <= n && same(a + i, b + i, CompareBlock)) i += CompareBlock;
    while (i + CompareStep <= n && same4(a + i, b + i)) i += CompareStep;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Just past the last of n pixels that differs; some pixel must.
int endOfDifferences(const Color* a, const Color* b, int n) {
    int i = n;
    while (i >= CompareBlock && same(a + i - CompareBlock, b + i - CompareBlock, CompareBlock)) i -= CompareBlock;
    while (i >= CompareStep && same4(a + i - CompareStep, b + i - CompareStep)) i -= CompareStep;
    while (a[i - 1] == b[i - 1]) --i;
    return i;
}

// Just past the run of differences that starts at first (which differs).
int endOfRun(const Color* a, const Color* b, int first, int n) {
    int i = first + RunGap;  // [first, i) holds a difference
    while (i + RunGap <= n && !same(a + i, b + i, RunGap)) i += RunGap;
    const int limit = i + RunGap <= n ? i : n;  // none differs in [limit, n) up to the next step
    return first + endOfDifferences(a + first, b + first, limit - first);
}

void copyOntoWindow(Dc* dst, const Surface& src, const Rect& dr, int sx, int sy) {
    const int w = dr.width();
    SpanRects boxes;
    auto report = [dst](const Rect& r) { changed(dst, r); };
    for (int y = dr.top; y < dr.bottom; ++y) {
        Color* d = &dst->target->at(dr.left, y);
        const Color* s = src.pixels.data() + size_t(sy + (y - dr.top)) * size_t(src.width) + size_t(sx);
        const int first = firstDifference(d, s, w);
        int end = first;
        for (int x = first; x < w; x += firstDifference(d + x, s + x, w - x)) {
            end = endOfRun(d, s, x, w);
            boxes.add(y, dr.left + x, dr.left + end, report);
            x = end;
        }
        // The equal pixels between the runs are copied too: one copy a row.
        std::copy(s + first, s + end, d + first);
    }
    boxes.finish(report);
}

bool penDraws(PenStyle style, int step) {
    switch (style) {
        case PenStyle::Solid: return true;
        case PenStyle::Dash: return step % DashPeriod < DashOn;
        case PenStyle::Dot: return step % 2 == 0;
        case PenStyle::Null: return false;
    }
    return false;
}

// Bresenham from a towards b, b itself not drawn. step carries the pen
// pattern on from one segment to the next.
void penLine(Dc* dc, Point a, Point b, int& step) {
    const Pen* pen = dc->pen;
    if (!pen || pen->style == PenStyle::Null) return;
    const Color c = onTarget(dc, pen->color);
    const Rect clip = drawable(dc);
    int x = a.x + dc->origin.x, y = a.y + dc->origin.y;
    const int x1 = b.x + dc->origin.x, y1 = b.y + dc->origin.y;
    const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
    const int stepX = x < x1 ? 1 : -1, stepY = y < y1 ? 1 : -1;
    int err = dx + dy;
    while (x != x1 || y != y1) {
        if (penDraws(pen->style, step++) && clip.contains(x, y)) dc->target->at(x, y) = c;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += stepX; }
        if (e2 <= dx) { err += dx; y += stepY; }
    }
}

Dc* newDc(Surface* target, Point origin, Rect clip) {
    Dc* dc = new Dc;
    dc->target = target;
    dc->origin = origin;
    dc->clip = clip;
    dc->pen = stockPen(Stock::BlackPen);
    dc->brush = stockBrush(Stock::WhiteBrush);
    dc->font = systemFont();
    return dc;
}

}  // namespace

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.empty() ? Rect{} : r;
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Surface::Surface(int w, int h, Color fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(size_t(width) * size_t(height), fill) {}

void countObject(ObjectKind kind, int change) { liveCounts[int(kind)] += change; }

int liveObjects(ObjectKind kind) { return liveCounts[int(kind)]; }

Bitmap* createMonoBitmap(int width, int height, const uint8_t* xbmBits) {
    if (width <= 0 || height <= 0) return nullptr;
    Bitmap* bm = new Bitmap{true, Surface(width, height, 0)};
    countObject(ObjectKind::Bitmap, 1);
    if (!xbmBits) return bm;
    const int stride = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = xbmBits + size_t(y) * size_t(stride);
        Color* out = &bm->surface.at(0, y);
        for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (x & 7)) & 1 ? White : 0;
    }
    return bm;
}

// Like the context's surface: a memory context holding a monochrome
// picture gives a monochrome bitmap, anything else a colour one.
Bitmap* createCompatibleBitmap(Dc* like, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    countObject(ObjectKind::Bitmap, 1);
    return new Bitmap{like && isMono(like), Surface(width, height, 0)};
}

void deleteBitmap(Bitmap* bm) {
    if (!bm || bm == &stockBitmap()) return;
    countObject(ObjectKind::Bitmap, -1);
    delete bm;
}

Size bitmapSize(const Bitmap* bm) { return bm ? Size{bm->surface.width, bm->surface.height} : Size{}; }

Pen* createPen(PenStyle style, int, Color color) {
    countObject(ObjectKind::Pen, 1);
    return new Pen{style, color & 0xFFFFFF};
}

void deletePen(Pen* pen) {
    if (!pen || isStockPen(pen)) return;
    countObject(ObjectKind::Pen, -1);
    delete pen;
}

Brush* createSolidBrush(Color color) {
    countObject(ObjectKind::Brush, 1);
    return new Brush{false, color & 0xFFFFFF};
}

void deleteBrush(Brush* brush) {
    if (!brush || isStockBrush(brush)) return;
    countObject(ObjectKind::Brush, -1);
    delete brush;
}

Brush* stockBrush(Stock which) {
    const int i = int(which) - int(Stock::WhiteBrush);
    return i >= 0 && i <= int(Stock::NullBrush) ? &stockBrushes[i] : nullptr;
}

Pen* stockPen(Stock which) {
    const int i = int(which) - int(Stock::BlackPen);
    return i >= 0 && i < int(std::size(stockPens)) ? &stockPens[i] : nullptr;
}

Dc* makeWindowDc(Wnd* wnd, Surface* target, Point origin, Rect clip) {
    if (!target) return nullptr;
    Dc* dc = newDc(target, origin, clip);
    dc->wnd = wnd;
    return dc;
}

void freeDc(Dc* dc) { delete dc; }

Dc* createMemoryDc(Dc*) {
    Bitmap& bm = stockBitmap();
    Dc* dc = newDc(&bm.surface, {}, surfaceBounds(bm.surface));
    dc->memory = true;
    dc->bitmap = &bm;
    return dc;
}

void deleteDc(Dc* dc) { freeDc(dc); }

Bitmap* selectBitmap(Dc* dc, Bitmap* bm) {
    if (!dc || !dc->memory || !bm) return nullptr;
    Bitmap* old = dc->bitmap;
    dc->bitmap = bm;
    dc->target = &bm->surface;
    dc->origin = {};
    dc->clip = surfaceBounds(bm->surface);
    return old;
}

Pen* selectPen(Dc* dc, Pen* pen) {
    if (!dc || !pen) return nullptr;
    return std::exchange(dc->pen, pen);
}

Brush* selectBrush(Dc* dc, Brush* brush) {
    if (!dc || !brush) return nullptr;
    return std::exchange(dc->brush, brush);
}

Font* selectFont(Dc* dc, Font* font) {
    if (!dc || !font) return nullptr;
    return std::exchange(dc->font, font);
}

Color setTextColor(Dc* dc, Color c) { return std::exchange(dc->text, c & 0xFFFFFF); }
Color setBkColor(Dc* dc, Color c) { return std::exchange(dc->bk, c & 0xFFFFFF); }
BkMode setBkMode(Dc* dc, BkMode mode) { return std::exchange(dc->bkMode, mode); }
Color textColor(const Dc* dc) { return dc->text; }
Color bkColor(const Dc* dc) { return dc->bk; }

bool bitBlt(Dc* dst, int x, int y, int w, int h, Dc* src, int sx, int sy, Rop rop) {
    if (!dst || w <= 0 || h <= 0) return dst != nullptr;
    const Rect want{x, y, x + w, y + h};
    if (rop == Rop::Blackness || rop == Rop::Whiteness) {
        fillTarget(dst, want, rop == Rop::Whiteness ? White : 0);
        changed(dst, toTarget(dst, want));
        return true;
    }
    if (!src) return false;
    // Clip in destination coordinates, then to what the source can give.
    const int shiftX = (sx + src->origin.x) - (x + dst->origin.x);
    const int shiftY = (sy + src->origin.y) - (y + dst->origin.y);
    const Rect srcArea = drawable(src);
    const Rect srcInDst{srcArea.left - shiftX, srcArea.top - shiftY, srcArea.right - shiftX, srcArea.bottom - shiftY};
    const Rect dr = intersect(intersect(toTarget(dst, want), drawable(dst)), srcInDst);
    if (dr.empty()) return true;
    const bool srcMono = isMono(src);
    if (src->target == dst->target) {
        // Same surface: read from a copy so overlapping areas come out whole.
        Surface copy(dr.width(), dr.height());
        for (int row = 0; row < dr.height(); ++row) {
            const Color* from = &src->target->at(dr.left + shiftX, dr.top + shiftY + row);
            std::copy(from, from + dr.width(), &copy.at(0, row));
        }
        blitSource(dst, dr, copy, 0, 0, rop, srcMono, src->bk);
    } else if (dst->wnd && rop == Rop::Copy && !srcMono && !isMono(dst)) {
        copyOntoWindow(dst, *src->target, dr, dr.left + shiftX, dr.top + shiftY);
        return true;
    } else {
        blitSource(dst, dr, *src->target, dr.left + shiftX, dr.top + shiftY, rop, srcMono, src->bk);
    }
    changed(dst, dr);
    return true;
}

void fillRect(Dc* dc, const Rect& r, const Brush* brush) {
    if (!dc || !brush || brush->hollow) return;
    fillTarget(dc, r, onTarget(dc, brush->color));
    changed(dc, toTarget(dc, r));
}

void frameRect(Dc* dc, const Rect& r, const Brush* brush) {
    if (r.empty()) return;
    fillRect(dc, {r.left, r.top, r.right, r.top + 1}, brush);
    fillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, brush);
    fillRect(dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
    fillRect(dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
}

void rectangle(Dc* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    const Rect r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (r.empty()) return;
    const bool outline = dc->pen && dc->pen->style != PenStyle::Null;
    const Rect inside = outline ? Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1} : r;
    if (!inside.empty()) fillRect(dc, inside, dc->brush);
    if (!outline) return;
    const Point corners[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    int step = 0;
    for (int i = 0; i < 4; ++i) penLine(dc, corners[i], corners[(i + 1) % 4], step);
    // A one-pixel rectangle has no segment to draw, only its corner.
    if (r.width() == 1 && r.height() == 1) setPixel(dc, r.left, r.top, dc->pen->color);
    changed(dc, toTarget(dc, r));
}

void moveTo(Dc* dc, int x, int y) { dc->pos = {x, y}; }

void lineTo(Dc* dc, int x, int y) {
    int step = 0;
    penLine(dc, dc->pos, {x, y}, step);
    changed(dc, lineBounds(dc, dc->pos, {x, y}));
    dc->pos = {x, y};
}

void setPixel(Dc* dc, int x, int y, Color c) {
    const int tx = x + dc->origin.x, ty = y + dc->origin.y;
    if (!drawable(dc).contains(tx, ty)) return;
    dc->target->at(tx, ty) = onTarget(dc, c);
    changed(dc, {tx, ty, tx + 1, ty + 1});
}

// Outside the drawable area there is no pixel: all bits set, like no colour.
Color getPixel(Dc* dc, int x, int y) {
    const int tx = x + dc->origin.x, ty = y + dc->origin.y;
    return drawable(dc).contains(tx, ty) ? dc->target->at(tx, ty) : 0xFFFFFFFFu;
}

void plotMask(Dc* dc, int x, int y, const uint8_t* mask, int w, int h, Color c) {
    const Rect t = intersect(toTarget(dc, {x, y, x + w, y + h}), drawable(dc));
    if (t.empty()) return;
    const Color out = onTarget(dc, c);
    const int left = x + dc->origin.x, top = y + dc->origin.y;
    for (int ty = t.top; ty < t.bottom; ++ty) {
        const uint8_t* m = mask + size_t(ty - top) * size_t(w) + size_t(t.left - left);
        Color* d = &dc->target->at(t.left, ty);
        for (int i = 0; i < t.width(); ++i)
            if (m[i]) d[i] = out;
    }
    changed(dc, t);
}

const Surface* dcSurface(const Dc* dc) { return dc ? dc->target : nullptr; }

}  // namespace plat
