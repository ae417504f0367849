#include "protocol/bitstrm.h"

#include <cstdlib>

namespace {

constexpr uint32_t Mask(int32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

constexpr uint32_t masks[33] = {
    Mask(0),  Mask(1),  Mask(2),  Mask(3),  Mask(4),  Mask(5),  Mask(6),  Mask(7),  Mask(8),
    Mask(9),  Mask(10), Mask(11), Mask(12), Mask(13), Mask(14), Mask(15), Mask(16), Mask(17),
    Mask(18), Mask(19), Mask(20), Mask(21), Mask(22), Mask(23), Mask(24), Mask(25), Mask(26),
    Mask(27), Mask(28), Mask(29), Mask(30), Mask(31), Mask(32),
};

constexpr int BufferSize = 256;
constexpr int32_t MaxDataBytes = 255;  // what the length byte can count

int32_t UnreadBits(const _bitstream* s) { return 8 * s->buffer[0] - s->position; }

// Writes the low n bits of value into fresh bytes after the last one in use;
// bits that would not fit behind a full length byte are lost.
void AppendFreshBytes(_bitstream* s, uint32_t value, int32_t n) {
    for (; n > 0 && s->buffer[0] < MaxDataBytes; n -= 8, value >>= 8) s->buffer[++s->buffer[0]] = uint8_t(value);
}

}  // namespace

_bitstream* NewBitStream() {
    void* block = std::calloc(1, sizeof(_bitstream) + BufferSize);
    if (!block) return nullptr;
    _bitstream* s = static_cast<_bitstream*>(block);
    s->buffer = reinterpret_cast<uint8_t*>(s + 1);
    return s;
}

void FreeBitStream(_bitstream* stream) { std::free(stream); }

void AppendOneBit(_bitstream* s, uint8_t bit) {
    int32_t p = s->position++;
    if (p / 8 >= MaxDataBytes) return;
    uint8_t& byte = s->buffer[1 + p / 8];
    if (p % 8 == 0) {
        byte = bit & 1;
    } else {
        byte |= uint8_t((bit & 1) << (p % 8));
    }
    s->buffer[0] = uint8_t((s->position + 7) / 8);
}

void AppendNBits(_bitstream* s, uint32_t value, int32_t n) {
    int32_t used = s->position % 8;
    // Behind a full buffer the last byte in use is no longer the one the
    // position points into: the bits are lost, as AppendOneBit loses them.
    const bool full = s->position >= 8 * MaxDataBytes;
    s->position += n;
    if (full) return;
    if (used == 0) {
        AppendFreshBytes(s, value, n);
        return;
    }
    uint8_t& last = s->buffer[s->buffer[0]];
    int32_t room = 8 - used;
    if (room >= n) {
        last |= uint8_t(value << used);
        return;
    }
    last |= uint8_t((value & masks[room]) << used);
    AppendFreshBytes(s, value >> room, n - room);
}

uint32_t GetNBits(_bitstream* s, int32_t n) {
    int32_t p = s->position;
    const uint8_t* data = s->buffer + 1 + p / 8;
    int32_t shift = p % 8;
    // 64 bits hold up to 32 bits read from any starting bit.
    uint64_t gathered = uint64_t(*data++) >> shift;
    for (int32_t got = 8 - shift; got < n; got += 8) gathered |= uint64_t(*data++) << got;
    s->position += n;
    return uint32_t(gathered) & masks[n];
}

uint8_t GetOneBit(_bitstream* s) { return uint8_t(GetNBits(s, 1)); }

int16_t GetNValidBits(_bitstream* s, uint32_t* result, int32_t n) {
    if (UnreadBits(s) < n) return 0;
    *result = GetNBits(s, n);
    return 1;
}

int16_t GetOneValidBit(_bitstream* s, uint32_t* result) { return GetNValidBits(s, result, 1); }
