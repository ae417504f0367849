// Cuts the relay's byte stream into packets and dispatches them by type.
#pragma once
#include <cstdint>

extern uint8_t packet[500];

// Where the terminal's text goes: the bytes of a chunk the framer did not
// take as a packet.
using TextSink = void (*)(const uint8_t* bytes, int16_t count);

// Both frame inbuf[from, n) and return where they stopped: at n, or just
// after a packet whose handler took the client from the terminal into the
// game or back, so the caller hands the rest of the chunk the new way.
int16_t ProcessSerialDuringPlay(int16_t n, int16_t from = 0);
int16_t ProcessSerialDuringComm(int16_t n, int16_t from = 0, TextSink text = nullptr);
// Back to waiting for a header: a new connection or the terminal starts
// with no half packet.
void ResetFraming();
