// Building relay packets and feeding them to the framers through inbuf.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/modem.h"
#include "link/serial.h"

namespace prototest {

using Bytes = std::vector<uint8_t>;

inline Bytes Pkt(uint8_t type, const Bytes& body) {
    // Byte by byte: GCC 12 takes a block copy behind the two header bytes
    // for an out-of-bounds one at -O2 and -O3 (a false positive).
    Bytes out;
    out.reserve(2 + body.size());
    out.push_back(uint8_t(0xE0 + type));
    out.push_back(uint8_t(body.size()));
    for (uint8_t b : body) out.push_back(b);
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
