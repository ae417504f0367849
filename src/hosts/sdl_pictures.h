// The program's one-bit pictures (XBM order: rows of whole bytes, least
// significant bit first, 1 = black) in the forms SDL takes for a cursor and
// for a window's icon.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace plat {

struct CursorBytes {
    int width = 0;  // the picture's, rounded up to whole bytes
    // Rows of whole bytes, most significant bit first: data 1 = black, mask 1 = opaque.
    std::vector<uint8_t> data, mask;
};

// The padding past the picture's width is transparent; without a mask every pixel is opaque.
CursorBytes cursorBytes(const CursorImage& cursor);

// ARGB pixels, row after row: black where a bit is set, else white.
std::vector<uint32_t> iconPixels(int width, int height, const uint8_t* bits);

}  // namespace plat
