// Registers every resource of the program with the platform.
#include "resources/resources.h"

#include <cstdint>

#include "platform/resource.h"

// The corner window's caption buttons, 18 x 18 in XBM bit order: a black
// frame around a white face with a black glyph; the pressed form has a
// shadow along the top and left and its glyph one pixel down and right.
namespace {

constexpr int kSide = 18;
constexpr int kRowBytes = (kSide + 7) / 8;
using ButtonBits = uint8_t[kSide * kRowBytes];

void SetPixel(ButtonBits& bits, int x, int y, bool white) {
    uint8_t& byte = bits[y * kRowBytes + x / 8];
    const uint8_t mask = uint8_t(1u << (x % 8));
    byte = white ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

// A triangle of the given height whose widest row is 2 * height - 1.
void Triangle(ButtonBits& bits, int centreX, int topY, int height, bool pointsDown, int shift) {
    for (int row = 0; row < height; ++row) {
        const int half = pointsDown ? height - 1 - row : row;
        for (int dx = -half; dx <= half; ++dx) SetPixel(bits, centreX + dx + shift, topY + row + shift, false);
    }
}

void DrawButton(ButtonBits& bits, bool restore, bool pressed) {
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool frame = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
            const bool shadow = pressed && (x == 1 || y == 1);
            SetPixel(bits, x, y, !frame && !shadow);
        }
    const int shift = pressed ? 1 : 0;
    if (restore) {
        Triangle(bits, 8, 3, 4, false, shift);
        Triangle(bits, 8, 10, 4, true, shift);
    } else {
        Triangle(bits, 8, 7, 4, true, shift);
    }
}

ButtonBits gReduce, gReduced, gRestore, gRestored;

void RegisterCaptionButtons() {
    DrawButton(gReduce, false, false);
    DrawButton(gReduced, false, true);
    DrawButton(gRestore, true, false);
    DrawButton(gRestored, true, true);
    plat::registerBitmap("OBM_REDUCE", kSide, kSide, gReduce);
    plat::registerBitmap("OBM_REDUCED", kSide, kSide, gReduced);
    plat::registerBitmap("OBM_RESTORE", kSide, kSide, gRestore);
    plat::registerBitmap("OBM_RESTORED", kSide, kSide, gRestored);
}

}  // namespace

void RegisterProgramResources() {
    RegisterProgramBitmaps();
    RegisterCaptionButtons();
    RegisterMenuResources();
    RegisterDialogTemplates();
}
