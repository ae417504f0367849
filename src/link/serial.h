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
// Why the line ended (the far side hung up, the relay exited), once: the
// port is closed by then. Null while the line lives.
const char* SerialTakeLineEnd();
// Writes the line refused since the program started.
int32_t SerialWriteFailures();
