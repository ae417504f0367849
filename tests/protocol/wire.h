// Building relay packets and feeding them to the framers through inbuf.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/modem.h"
#include "link/serial.h"

namespace prototest {

using Bytes = std::vector<uint8_t>;

inline Bytes Pkt(uint8_t type, const Bytes& body) {
    // Sized first and copied into: GCC 12 at -O3 takes an insert after a
    // two-byte list for an out-of-bounds copy (a false positive).
    Bytes out(2 + body.size());
    out[0] = uint8_t(0xE0 + type);
    out[1] = uint8_t(body.size());
    std::copy(body.begin(), body.end(), out.begin() + 2);
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

enum class Framer { Play, Comm };

inline void Feed(const Bytes& chunk, Framer framer = Framer::Play) {
    if (!chunk.empty()) std::memcpy(inbuf, chunk.data(), chunk.size());
    if (framer == Framer::Play)
        ProcessSerialDuringPlay(int16_t(chunk.size()));
    else
        ProcessSerialDuringComm(int16_t(chunk.size()));
}

// The trailing byte between packets lets an empty packet complete at once.
inline void Deliver(uint8_t type, const Bytes& body) { Feed(Cat({Pkt(type, body), {0x0A}})); }

}  // namespace prototest
