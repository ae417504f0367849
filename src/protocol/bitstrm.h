// Bit streams laid over a length-prefixed buffer, least significant bit first.
#pragma once
#include <cstdint>

struct _bitstream {
    int32_t position;  // bits consumed or written, from the first data byte
    uint8_t* buffer;   // buffer[0] data byte count, data from buffer[1]
};

// A zeroed stream owning a 256-byte buffer; null when out of memory.
_bitstream* NewBitStream();
void FreeBitStream(_bitstream* stream);
void AppendOneBit(_bitstream* stream, uint8_t bit);
void AppendNBits(_bitstream* stream, uint32_t value, int32_t n);
uint8_t GetOneBit(_bitstream* stream);
uint32_t GetNBits(_bitstream* stream, int32_t n);
int16_t GetOneValidBit(_bitstream* stream, uint32_t* result);
int16_t GetNValidBits(_bitstream* stream, uint32_t* result, int32_t n);
