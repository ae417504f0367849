/*
 * Repacks one-bit pictures pixel by pixel: a cursor gets its bits in reverse order within each
 * byte, an icon gets a 32-bit pixel for each bit. Both conversions read the source through the
 * same bit test.
 */
#include "hosts/sdl_pictures.h"

namespace plat {

namespace {

int rowBytes(int width) { return (width + 7) / 8; }

bool isSet(const uint8_t* bits, int width, int x, int y) { return (bits[y * rowBytes(width) + x / 8] >> (x % 8)) & 1; }

}  // namespace

CursorBytes cursorBytes(const CursorImage& c) {
    CursorBytes out;
    // A width of 10 gives 16.
    out.width = rowBytes(c.width) * 8;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            if (x % 8 == 0) {
                out.data.push_back(0);
                out.mask.push_back(0);
            }
            if (x >= c.width) continue;
            // Pixel 1 is 0x02 in the source byte and 0x40 here.
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            if (isSet(c.bits, c.width, x, y)) out.data.back() |= bit;
            if (!c.mask || isSet(c.mask, c.width, x, y)) out.mask.back() |= bit;
        }
    return out;
}

std::vector<uint32_t> iconPixels(int width, int height, const uint8_t* bits) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(isSet(bits, width, x, y) ? 0xFF000000 : 0xFFFFFFFF);
    return pixels;
}

}  // namespace plat
