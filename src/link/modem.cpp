#include "link/modem.h"

#include <algorithm>
#include <cstring>

#include "link/serial.h"
#include "protocol/handle.h"

uint8_t packet[500];

namespace {

enum : int16_t { SeekHeader = 0, SeekLength = 1, Collect = 2 };
constexpr uint8_t HeaderMin = 0xE0, TypeMask = 0x1F;
constexpr uint8_t EntryHeader = 0xF2, EntryType = 18, EntryLength = 3;

// One receiver for both entry points: a packet begun in one client state is
// finished in the next.
int16_t phase = SeekHeader;
uint8_t type;
int16_t length;
int16_t nextIndex;

using Handler = void (*)();
constexpr Handler handlers[32] = {
    HandleGShip, HandleGPlanetDelta, HandleGplanet, HandleShip, HandlePlanet, HandleTorp,
    HandleExp, HandleLine, HandleMsg, HandleWarning, HandleBegin, HandleEnd,
    HandlePlayerList, HandleStatus, nullptr, HandleAck, HandleDead, HandleDeadPlayer,
    HandleEntry, HandleQuit, nullptr, HandleEnemyTorp, HandleFriendTorp, HandlePlasmaTorp,
};

void DispatchPacket() {
    if (Handler h = handlers[type & TypeMask]) h();
}

void AcceptLength(uint8_t b) {
    length = b;
    packet[0] = b;
    nextIndex = 1;
    phase = Collect;
}

// Copies payload bytes from inbuf[i] on; returns the index of the first byte
// not consumed. Dispatches once the payload is complete.
int16_t CollectPayload(int16_t i, int16_t n) {
    int16_t take = std::min<int16_t>(n - i, length + 1 - nextIndex);
    std::memcpy(packet + nextIndex, inbuf + i, size_t(take));
    nextIndex += take;
    i += take;
    if (nextIndex > length) {
        packet[nextIndex] = 0xFF;
        phase = SeekHeader;
        DispatchPacket();
    }
    return i;
}

template <bool Comm>
void ProcessSerial(int16_t n) {
    int16_t i = 0;
    while (i < n) {
        if (phase == Collect) {
            i = CollectPayload(i, n);
            continue;
        }
        uint8_t b = inbuf[i++];
        if (phase == SeekHeader) {
            if (Comm ? b == EntryHeader : b >= HeaderMin) {
                type = Comm ? EntryType : uint8_t(b & TypeMask);
                phase = SeekLength;
            }
        } else if (Comm && b != EntryLength) {
            phase = SeekHeader;
        } else {
            AcceptLength(b);
        }
    }
}

}  // namespace

void ProcessSerialDuringPlay(int16_t n) { ProcessSerial<false>(n); }
void ProcessSerialDuringComm(int16_t n) { ProcessSerial<true>(n); }

void ResetFraming() { phase = SeekHeader; }
