#include "link/modem.h"

#include <algorithm>
#include <cstring>

#include "link/serial.h"
#include "protocol/handle.h"
#include "shell/state.h"

uint8_t packet[500];

namespace {

enum : int16_t { SeekHeader = 0, SeekLength = 1, Collect = 2 };
constexpr uint8_t HeaderMin = 0xE0, TypeMask = 0x1F;
constexpr uint8_t EntryHeader = 0xF2, EntryType = 18, EntryLength = 3;
constexpr uint8_t HeldHeader[1] = {EntryHeader};

// One receiver for both entry points: a packet begun in one client state is
// finished in the next.
int16_t phase = SeekHeader;
uint8_t type;
int16_t length;
int16_t nextIndex;
bool crossed;  // the last handler moved the client between terminal and game

using Handler = void (*)();
constexpr Handler handlers[32] = {
    HandleGShip, HandleGPlanetDelta, HandleGplanet, HandleShip, HandlePlanet, HandleTorp,
    HandleExp, HandleLine, HandleMsg, HandleWarning, HandleBegin, HandleEnd,
    HandlePlayerList, HandleStatus, nullptr, HandleAck, HandleDead, HandleDeadPlayer,
    HandleEntry, HandleQuit, nullptr, HandleEnemyTorp, HandleFriendTorp, HandlePlasmaTorp,
};

bool InTerminal() { return GetState() == ST_COMM; }

void DispatchPacket() {
    const bool wasInTerminal = InTerminal();
    if (Handler h = handlers[type & TypeMask]) h();
    crossed = wasInTerminal != InTerminal();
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

// Hands the terminal inbuf[from, to) when framing for it.
struct Text {
    TextSink sink;
    int16_t from;
    void upTo(int16_t to) {
        if (sink && to > from) sink(inbuf + from, int16_t(to - from));
        from = to;
    }
};

template <bool Comm>
int16_t ProcessSerial(int16_t n, int16_t from, TextSink sink) {
    Text text{sink, from};
    int16_t i = from;
    crossed = false;
    while (i < n && !crossed) {
        if (phase == Collect) {
            i = CollectPayload(i, n);
            text.from = i;
            continue;
        }
        uint8_t b = inbuf[i++];
        if (phase == SeekHeader) {
            if (Comm ? b == EntryHeader : b >= HeaderMin) {
                text.upTo(int16_t(i - 1));
                text.from = i;
                type = Comm ? EntryType : uint8_t(b & TypeMask);
                phase = SeekLength;
            }
        } else if (Comm && b != EntryLength) {
            // Not an entry packet after all: its header and length were text.
            if (text.sink) text.sink(HeldHeader, 1);
            phase = SeekHeader;
        } else {
            AcceptLength(b);
            text.from = i;
        }
    }
    text.upTo(i);
    return i;
}

}  // namespace

int16_t ProcessSerialDuringPlay(int16_t n, int16_t from) { return ProcessSerial<false>(n, from, nullptr); }
int16_t ProcessSerialDuringComm(int16_t n, int16_t from, TextSink text) { return ProcessSerial<true>(n, from, text); }

void ResetFraming() { phase = SeekHeader; }
