// The bit stream, both ways: values appended with any widths read back the
// same as long as they fit behind the length byte, and reading a stream
// laid over arbitrary bytes never goes past what its length byte counts.
//
// Input: records of one width byte and four value bytes; a width of 33
// stands for a single bit. Widths and values keep to the writers' contract
// (1 to 32 bits, a value below 2^n).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/bitstrm.h"

namespace {

struct Item {
    int32_t width;
    uint32_t value;
};

uint32_t Low(uint32_t v, int32_t n) { return n >= 32 ? v : v & ((1u << n) - 1); }

std::vector<Item> Items(const uint8_t* data, size_t size) {
    std::vector<Item> items;
    for (size_t at = 0; at + 5 <= size; at += 5) {
        uint32_t v;
        std::memcpy(&v, data + at + 1, 4);
        const int32_t width = data[at] % 33 + 1;
        items.push_back({width, Low(v, width)});
    }
    return items;
}

void RoundTrip(const std::vector<Item>& items) {
    _bitstream* s = NewBitStream();
    if (!s) return;
    int32_t fits = 0, bits = 0;
    for (const Item& it : items) {
        if (it.width == 33) AppendOneBit(s, uint8_t(it.value));
        else AppendNBits(s, it.value, it.width);
        bits += it.width == 33 ? 1 : it.width;
        if (bits <= 8 * 255) ++fits;
    }
    s->position = 0;
    for (int32_t i = 0; i < fits; ++i) {
        const Item& it = items[size_t(i)];
        uint32_t got = 0;
        const int16_t ok = it.width == 33 ? GetOneValidBit(s, &got) : GetNValidBits(s, &got, it.width);
        const uint32_t want = it.width == 33 ? it.value & 1 : it.value;
        if (!ok || got != want) std::abort();
    }
    FreeBitStream(s);
}

// Reads widths from the input over a stream whose bytes are the input.
void ReadOver(const uint8_t* data, size_t size) {
    _bitstream* s = NewBitStream();
    if (!s) return;
    std::memcpy(s->buffer, data, std::min<size_t>(size, 256));
    const int32_t limit = 8 * s->buffer[0];
    for (size_t i = 0; i < size; ++i) {
        const int32_t n = data[i] % 32 + 1;
        const int32_t before = s->position;
        uint32_t got = 0;
        if (GetNValidBits(s, &got, n)) {
            if (got != Low(got, n) || s->position != before + n || s->position > limit) std::abort();
        } else if (s->position != before) {
            std::abort();
        }
    }
    FreeBitStream(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RoundTrip(Items(data, size));
    ReadOver(data, size);
    return 0;
}
