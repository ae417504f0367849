// Arbitrary bytes in arbitrary chunks into the terminal emulator: after every
// chunk the cursor and the saved cursor must lie on the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "chunks.h"
#include "link/vtemu.h"

namespace {

bool OnScreen(int16_t row, int16_t column) {
    return row >= 0 && row < NUM_ROWS && column >= 0 && column < NUM_COLUMNS;
}

void CheckCursor() {
    const VtCursorState c = VtCursorForTest();
    if (!OnScreen(c.row, c.column) || !OnScreen(c.savedRow, c.savedColumn) || c.state < 1 || c.state > 4) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VtInit();
    size_t at = 0;
    while (at < size) {
        const size_t wanted = ChunkLength(data[at++]);
        const size_t n = std::min(wanted, size - at);
        VtProcess(data + at, int16_t(n));
        CheckCursor();
        at += n;
    }
    return 0;
}
