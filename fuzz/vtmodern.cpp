// Arbitrary bytes in arbitrary chunks into the modern terminal: after every
// chunk a shown cursor lies on the screen and every cell of the view, scrolled
// back or not, reads as a character; the selection's text can be taken and
// the mouse reported.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "chunks.h"
#include "link/vtemu.h"
#include "link/vtmodern.h"

namespace {

void CheckView() {
    // Scrolled back, the cursor lies below the view and is not shown there.
    const VmCursor c = VmCursorPosition();
    if (c.row < 0 || c.column < 0 || c.column >= NUM_COLUMNS) std::abort();
    if (c.visible && c.row >= NUM_ROWS) std::abort();
    for (int r = 0; r < NUM_ROWS; ++r)
        for (int col = 0; col < NUM_COLUMNS; ++col)
            if (VmViewCell(r, col).ch > 0x10FFFF) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VmInit();
    size_t at = 0;
    while (at < size) {
        // The byte before a chunk also scrolls the view and picks a selection.
        const uint8_t control = data[at++];
        const size_t n = std::min(ChunkLength(control), size - at);
        VmProcess(data + at, int16_t(n));
        at += n;
        VmScrollView((control & 0x0F) - 4);
        VmSelect(control % NUM_ROWS, control % 81, int(n) % NUM_ROWS, int(n) % 81);
        // ... and a mouse event, reported in whatever mode the bytes chose, off the screen too.
        VmMouseButton(VmButton(control % 5), (control & 0x20) != 0, control % 30 - 3, control % 90 - 5,
                      (control & 0x40) != 0);
        CheckView();
        VmSelectedText();
    }
    return 0;
}
