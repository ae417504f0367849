// Cuts the relay's byte stream into packets and dispatches them by type.
#pragma once
#include <cstdint>

extern uint8_t packet[500];

void ProcessSerialDuringPlay(int16_t n);
void ProcessSerialDuringComm(int16_t n);
// Back to waiting for a header: a new connection or the terminal starts
// with no half packet.
void ResetFraming();
