// The COM port: open, configure, poll, read, write, close.
#pragma once
#include <cstdint>

extern int16_t idModemDev;
extern uint8_t inbuf[4096];

void SerialOpen();
void SerialReset();
void SerialClose();
void SerialReopen();
void SerialWrite(const void* bytes, int16_t count);
int16_t SerialRead();
int16_t SerialPoll();
