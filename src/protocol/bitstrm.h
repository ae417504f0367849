// Bit streams laid over a length-prefixed buffer, least significant bit first.
#pragma once
#include <cstdint>
// (declarations of _bitstream, NewBitStream, FreeBitStream, AppendOneBit,
//  AppendNBits, GetOneBit, GetNBits, GetOneValidBit, GetNValidBits)
