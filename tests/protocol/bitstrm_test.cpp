// Reading and writing bit fields, least significant bit first.
#include <gtest/gtest.h>

#include <random>

#include "protocol/bitstrm.h"

namespace {

// Checks a bit stream whose buffer starts with a length byte, followed by up to 255 data bytes.
// Position counts data bits only, and a field may run across byte borders with its lowest bit
// first: nine bits from A5 03 give 1A5. Reading back what was appended ties both halves together,
// and the last test covers a full stream.
TEST(BitStream, ReadsFieldsAcrossBytes) {
    uint8_t buf[] = {0x02, 0xA5, 0x03};
    _bitstream s{0, buf};
    EXPECT_EQ(GetNBits(&s, 9), 0x1A5u);
    EXPECT_EQ(GetNBits(&s, 7), 1u);
    EXPECT_EQ(s.position, 16);
}

TEST(BitStream, ValidReadersRefuseToReadPastTheData) {
    uint8_t buf[] = {0x01, 0xFF, 0xFF};
    _bitstream s{0, buf};
    uint32_t result = 77;
    // The length byte allows 8 bits. A refused read changes neither the result nor the position,
    // though the buffer goes on behind the data.
    EXPECT_EQ(GetNValidBits(&s, &result, 9), 0);
    EXPECT_EQ(result, 77u);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(GetNValidBits(&s, &result, 8), 1);
    EXPECT_EQ(result, 0xFFu);
    EXPECT_EQ(GetOneValidBit(&s, &result), 0);
    EXPECT_EQ(s.position, 8);
}

TEST(BitStream, AppendsBitsAndFields) {
    _bitstream* s = NewBitStream();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->buffer[0], 0);
    for (uint8_t bit : {1, 0, 1}) AppendOneBit(s, bit);
    EXPECT_EQ(s->buffer[0], 1);
    EXPECT_EQ(s->buffer[1], 0x05);
    FreeBitStream(s);

    s = NewBitStream();
    AppendNBits(s, 0x1A5, 9);
    AppendNBits(s, 5, 3);
    EXPECT_EQ(s->buffer[0], 2);
    EXPECT_EQ(s->buffer[1], 0xA5);
    // The ninth bit of 1A5 fills bit 0, and 5 moves up by one to 0A, which together make 0B.
    EXPECT_EQ(s->buffer[2], 0x0B);
    FreeBitStream(s);
    FreeBitStream(nullptr);
}

TEST(BitStream, WhatIsWrittenReadsBack) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; round++) {
        _bitstream* w = NewBitStream();
        std::vector<std::pair<uint32_t, int>> fields;
        int bits = 0;
        while (true) {
            int n = int(rng() % 32) + 1;
            if (bits + n > 8 * 255) break;
            // 32 bits need their own branch, because shifting a 32-bit value by 32 is undefined.
            uint32_t v = n == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << n) - 1);
            if (rng() % 4 == 0) {
                n = 1;
                v &= 1;
                AppendOneBit(w, uint8_t(v));
            } else {
                AppendNBits(w, v, n);
            }
            fields.push_back({v, n});
            bits += n;
        }
        ASSERT_EQ(w->buffer[0], (bits + 7) / 8);
        _bitstream r{0, w->buffer};
        for (auto [v, n] : fields) ASSERT_EQ(GetNBits(&r, n), v);
        uint32_t dummy;
        // Asks for one bit more than the last byte has left: after 13 bits in 2 bytes that is 16 -
        // 13 + 1 = 4.
        EXPECT_EQ(GetNValidBits(&r, &dummy, 8 * w->buffer[0] - bits + 1), 0);
        FreeBitStream(w);
    }
}

TEST(BitStream, AppendingBeyondTheLengthByteIsLost) {
    _bitstream* s = NewBitStream();
    for (int i = 0; i < 300; i++) AppendNBits(s, 0xFF, 8);
    AppendOneBit(s, 1);
    EXPECT_EQ(s->buffer[0], 255);
    FreeBitStream(s);

    // A stream full to its last bit, then fields at every offset behind it:
    // none of them may reach back into the last data byte.
    s = NewBitStream();
    // 63 * 32 + 21 + 3 = 2040 bits, exactly 255 bytes. The three set bits land in bits 5 to 7 of
    // the last byte, hence E0.
    for (int i = 0; i < 63; i++) AppendNBits(s, 0, 32);
    AppendNBits(s, 0, 21);
    AppendNBits(s, 0x7, 3);
    ASSERT_EQ(s->position, 8 * 255);
    for (int n = 1; n <= 9; n++) AppendNBits(s, (1u << n) - 1, n);
    EXPECT_EQ(s->buffer[0], 255);
    EXPECT_EQ(s->buffer[255], 0xE0);
    FreeBitStream(s);
}

}  // namespace
