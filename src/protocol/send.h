// Encoders of every outgoing packet.
#pragma once
#include <cstdint>

void SendEntry(int16_t race, int16_t ship);
void SendKeyXY(int16_t window, uint8_t key, int16_t x, int16_t y);
void SendKey(int16_t window, uint8_t key);
void SendMsg(uint8_t address, const char* text);
void SendAbort();
void SendSetUpdate(int16_t rate);
void SendSetUDP(int16_t on);
void SendTogPlayer(int16_t on);
// The mask replaces the whole selection: 1 all, 2 team, 4 self, 8 kill, so 15 asks for all four
// kinds.
void SendTogMsg(int16_t mask);
void SendTogWarn(int16_t on);
void SendResetStat();
