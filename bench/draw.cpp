// Drawing speed on the tactical view's 375x375 back buffer: clearing,
// copying it to a window, and the many small picture blits a frame is made of.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/draw.h"
#include "platform/font.h"

using namespace plat;

namespace {

constexpr int View = 375;

// A 16x16 ship-like picture: a filled diamond in clear pixels on set ones.
std::vector<uint8_t> diamondBits() {
    std::vector<uint8_t> bits(2 * 16, 0xFF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (std::abs(x - 8) + std::abs(y - 8) < 7) bits[size_t(y) * 2 + size_t(x) / 8] &= uint8_t(~(1 << (x % 8)));
    return bits;
}

struct BackBuffer {
    Dc* dc = createMemoryDc(nullptr);
    Bitmap* colour;
    Bitmap* old;
    BackBuffer() : colour(createCompatibleBitmap(nullptr, View, View)), old(selectBitmap(dc, colour)) {}
    ~BackBuffer() {
        selectBitmap(dc, old);
        deleteBitmap(colour);
        deleteDc(dc);
    }
};

// Where the i-th of n objects of a frame lies.
Point spot(int i) { return {(i * 37) % (View - 16), (i * 53) % (View - 16)}; }

void BM_Clear375(benchmark::State& state) {
    BackBuffer buf;
    for (auto _ : state) {
        bitBlt(buf.dc, 0, 0, View, View, nullptr, 0, 0, Rop::Blackness);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Clear375);

void BM_Fill375(benchmark::State& state) {
    BackBuffer buf;
    Brush* brush = createSolidBrush(rgb(0, 0, 255));
    for (auto _ : state) {
        fillRect(buf.dc, {0, 0, View, View}, brush);
        benchmark::ClobberMemory();
    }
    deleteBrush(brush);
}
BENCHMARK(BM_Fill375);

void BM_CopyBlit375(benchmark::State& state) {
    BackBuffer from, to;
    for (auto _ : state) {
        bitBlt(to.dc, 0, 0, View, View, from.dc, 0, 0, Rop::Copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBlit375);

// 500 small monochrome pictures OR-ed in, all through one memory context.
void BM_Paint500Mono16(benchmark::State& state) {
    BackBuffer buf;
    const std::vector<uint8_t> bits = diamondBits();
    Bitmap* pic = createMonoBitmap(16, 16, bits.data());
    Dc* mem = createMemoryDc(buf.dc);
    Bitmap* old = selectBitmap(mem, pic);
    setBkColor(buf.dc, 0);
    setTextColor(buf.dc, rgb(255, 255, 0));
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) bitBlt(buf.dc, spot(i).x, spot(i).y, 16, 16, mem, 0, 0, Rop::Paint);
        benchmark::ClobberMemory();
    }
    selectBitmap(mem, old);
    deleteDc(mem);
    deleteBitmap(pic);
}
BENCHMARK(BM_Paint500Mono16);

// A whole crowded frame the way the view composes it: clear, then per object
// a short-lived memory context and a Paint blit, a label for every fifth,
// then the dotted border.
void BM_TacticalFrame(benchmark::State& state) {
    BackBuffer buf;
    const std::vector<uint8_t> bits = diamondBits();
    Bitmap* pic = createMonoBitmap(16, 16, bits.data());
    Font* font = createFont("Small Fonts", pointsToPixels(7));
    Pen* dots = createPen(PenStyle::Dot, 0, rgb(255, 0, 0));
    selectFont(buf.dc, font);
    selectPen(buf.dc, dots);
    setBkColor(buf.dc, 0);
    for (auto _ : state) {
        bitBlt(buf.dc, 0, 0, View, View, nullptr, 0, 0, Rop::Blackness);
        for (int i = 0; i < 500; ++i) {
            const Point p = spot(i);
            setTextColor(buf.dc, rgb(0, 255, uint8_t(i)));
            Dc* mem = createMemoryDc(buf.dc);
            Bitmap* old = selectBitmap(mem, pic);
            bitBlt(buf.dc, p.x, p.y, 16, 16, mem, 0, 0, Rop::Paint);
            selectBitmap(mem, old);
            deleteDc(mem);
            if (i % 5 == 0) textOut(buf.dc, p.x + 9, p.y - 17 < 0 ? 0 : p.y - 17, "Sol-F", 5);
        }
        moveTo(buf.dc, 0, 0);
        lineTo(buf.dc, View - 1, 0);
        lineTo(buf.dc, View - 1, View - 1);
        lineTo(buf.dc, 0, View - 1);
        lineTo(buf.dc, 0, 0);
        benchmark::ClobberMemory();
    }
    selectPen(buf.dc, stockPen(Stock::BlackPen));
    selectFont(buf.dc, systemFont());
    deletePen(dots);
    deleteFont(font);
    deleteBitmap(pic);
}
BENCHMARK(BM_TacticalFrame);

}  // namespace

BENCHMARK_MAIN();
