// Rings of text lines: each new line overwrites the oldest once full.
#include "text/ringbuf.h"

#include <cstring>
#include <new>

#include "platform/draw.h"

namespace {

// Keeps a fixed table of text rings, each one block of rows times columns characters, and hands
// out table indexes as handles. The insert functions clip a line to the ring's width and pass it
// to StoreLine, which writes at head and moves head on; RedrawRing starts at head to show the
// lines oldest first. The functions taking a handle go through RingOf, so a handle without a ring
// has no effect.
struct RingBuffer {
    int16_t head;
    int16_t rows;
    int16_t columns;
    char* text;
    char* blank;
    int16_t* lengths;
};

constexpr int16_t MaxRings = 10;
RingBuffer rings[MaxRings];
int16_t ringCount = 0;

RingBuffer* RingOf(int16_t handle) {
    if (handle < 0 || handle >= ringCount || rings[handle].text == nullptr) return nullptr;
    return &rings[handle];
}

// count must not exceed columns, which both callers ensure by clipping; a longer line would run
// into the next row. No terminator is stored, so lengths alone tells where a line ends. With 3
// rows head goes 0, 1, 2, 0.
void StoreLine(RingBuffer* ring, const char* chars, int16_t count) {
    std::memcpy(ring->text + ring->head * ring->columns, chars, size_t(count));
    ring->lengths[ring->head] = count;
    ring->head = int16_t((ring->head + 1) % ring->rows);
}

}  // namespace

int16_t CreateRingBuffer(int16_t rows, int16_t columns) {
    if (ringCount >= MaxRings) return -1;
    // The handle is used up even if an allocation below fails, and DeleteRingBuffer does not give
    // it back.
    int16_t handle = ringCount++;
    if (rows <= 0 || columns <= 0) return handle;  // names no ring: every operation does nothing
    RingBuffer& ring = rings[handle];
    ring.text = new (std::nothrow) char[size_t(rows) * size_t(columns)];
    ring.blank = new (std::nothrow) char[size_t(columns)];
    ring.lengths = new (std::nothrow) int16_t[size_t(rows)]();
    if (!ring.text || !ring.blank || !ring.lengths) {
        delete[] ring.text;
        delete[] ring.blank;
        delete[] ring.lengths;
        ring = RingBuffer{};
        return handle;
    }
    std::memset(ring.blank, ' ', size_t(columns));
    ring.head = 0;
    ring.rows = rows;
    ring.columns = columns;
    return handle;
}

void DeleteRingBuffer(int16_t handle) {
    RingBuffer* ring = RingOf(handle);
    if (!ring) return;
    delete[] ring->text;
    delete[] ring->blank;
    delete[] ring->lengths;
    *ring = RingBuffer{};
}

void InsertRingCstr(int16_t handle, const char* text) {
    RingBuffer* ring = RingOf(handle);
    if (!ring) return;
    int16_t n = 0;
    while (n < ring->columns && text[n] != '\0') ++n;
    StoreLine(ring, text, n);
}

void InsertRingPstr(int16_t handle, const uint8_t* text) {
    RingBuffer* ring = RingOf(handle);
    if (!ring) return;
    int16_t n = text[0] < ring->columns ? int16_t(text[0]) : ring->columns;
    StoreLine(ring, reinterpret_cast<const char*>(text + 1), n);
}

void RedrawRing(int16_t handle, plat::Dc* dc, plat::Font* font, int16_t x, int16_t y) {
    RingBuffer* ring = RingOf(handle);
    if (!ring) return;
    plat::Font* old = plat::selectFont(dc, font);
    plat::TextMetrics tm = plat::textMetrics(dc);
    int lineHeight = tm.height + tm.externalLeading;
    int top = y;
    for (int i = 0; i < ring->rows; ++i) {
        // head is the next row to be overwritten, hence the oldest: with 3 rows and head 1 the
        // order is 1, 2, 0. Until the ring is full the unwritten rows, whose length is 0, come
        // first as blanks.
        int r = (ring->head + i) % ring->rows;
        plat::textOut(dc, x, top, ring->blank, ring->columns);
        plat::textOut(dc, x, top, ring->text + r * ring->columns, ring->lengths[r]);
        top += lineHeight;
    }
    plat::selectFont(dc, old);
}

int16_t GetRingRows(int16_t handle) {
    RingBuffer* ring = RingOf(handle);
    return ring ? ring->rows : 0;
}

int16_t GetRingColumns(int16_t handle) {
    RingBuffer* ring = RingOf(handle);
    return ring ? ring->columns : 0;
}
