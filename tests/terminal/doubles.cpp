/*
 * Records what the console sends and, once a test sets lineFd, passes it on to that descriptor.
 * The font and caret globals stay null until LoadConsoleResources creates them; repeated calls
 * reuse them.
 */
#include "doubles.h"

#include <unistd.h>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "link/serial.h"

namespace termtest {

int lineFd = -1;
std::vector<uint8_t> written;

void LoadConsoleResources() {
    if (!hfntCourierNew9) hfntCourierNew9 = plat::createFont("Courier New", plat::pointsToPixels(9));
    if (!hbmCaret) {
        const std::vector<uint8_t> bits(15, 0x7F);
        hbmCaret = plat::createMonoBitmap(7, 15, bits.data());
    }
}

}  // namespace termtest

plat::Font* hfntCourierNew9 = nullptr;
plat::Bitmap* hbmCaret = nullptr;

void SerialWrite(const void* bytes, int16_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    termtest::written.insert(termtest::written.end(), b, b + count);
    // A failed or short write ends the forwarding, while recording goes on.
    if (termtest::lineFd >= 0 && ::write(termtest::lineFd, bytes, size_t(count)) != count) termtest::lineFd = -1;
}
