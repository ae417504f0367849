// Cutting the byte stream into packets, in both client-state variants.
#include <gtest/gtest.h>

#include "protocol/doubles.h"
#include "protocol/wire.h"
#include "shell/state.h"

using namespace prototest;

namespace {

// One arrival of bytes and the framer that gets it. Changing the framer between chunks plays a
// client that changes state in the middle of a packet.
struct Chunk {
    Framer framer;
    Bytes bytes;
};

struct Expect {
    std::string name;
    Bytes packet;  // `packet` at the call, through the 0xFF
};

// The expected calls are the complete log in order, so an empty list means that nothing may be
// dispatched.
struct FramingCase {
    const char* what;
    std::vector<Chunk> chunks;
    std::vector<Expect> expect;
};

constexpr Framer P = Framer::Play;
constexpr Framer C = Framer::Comm;

// A packet is a header byte of 0xE0 plus the type, a length byte and the payload. 0xE8 0x02 0x61
// 0x62 is type 8 with two bytes, and 0xF2 is type 18, the entry packet. The play framer takes any
// header from 0xE0 up, while the terminal framer starts a packet only at 0xF2 followed by length
// 3.
const FramingCase framingCases[] = {
    {"noise before a header is skipped", {{P, {0x41, 0x0D, 0xE8, 0x02, 0x61, 0x62}}},
     {{"InsertMessage", {0x02, 0x61, 0x62, 0xFF}}}},
    {"a header value inside a payload is data", {{P, {0xE8, 0x03, 0xF3, 0xF3, 0x01}}},
     {{"InsertMessage", {0x03, 0xF3, 0xF3, 0x01, 0xFF}}}},
    {"header alone at the end of a chunk", {{P, {0xE8}}, {P, {0x02, 0x61, 0x62}}},
     {{"InsertMessage", {0x02, 0x61, 0x62, 0xFF}}}},
    {"payload split over three chunks", {{P, {0xE8, 0x03, 0x61}}, {P, {0x62}}, {P, {0x63, 0xE8, 0x00}}},
     {{"InsertMessage", {0x03, 0x61, 0x62, 0x63, 0xFF}}}},
    {"empty packet", {{P, {0xE8, 0x00, 0x20}}}, {{"InsertMessage", {0x00, 0xFF}}}},
    {"empty packet completed by the next chunk, whose first byte still counts",
     {{P, {0xE8, 0x00}}, {P, {0xE8, 0x01, 0x7A}}},
     {{"InsertMessage", {0x00, 0xFF}}, {"InsertMessage", {0x01, 0x7A, 0xFF}}}},
    {"types without a handler are consumed with their payloads",
     {{P, {0xEE, 0x03, 0xE8, 0x01, 0x41, 0xF4, 0x01, 0xE8, 0xF8, 0x00, 0xFF, 0x02, 0xE8, 0x00, 0xE8, 0x01, 0x42}}},
     {{"InsertMessage", {0x01, 0x42, 0xFF}}}},
    {"terminal: an entry packet", {{C, {0x0D, 0x0A, 0xF2, 0x03, 0x21, 0x30, 0xB0, 0x24}}},
     {{"SetState", {0x03, 0x21, 0x30, 0xB0, 0xFF}}, {"RefreshEntry", {0x03, 0x21, 0x30, 0xB0, 0xFF}}}},
    {"terminal: a wrong length is consumed, then the search resumes",
     {{C, {0xF2, 0x05, 0xF2, 0x03, 0x01, 0x02, 0x03}}},
     {{"SetState", {0x03, 0x01, 0x02, 0x03, 0xFF}}, {"RefreshEntry", {0x03, 0x01, 0x02, 0x03, 0xFF}}}},
    {"terminal: a header byte taken as a wrong length hides the packet after it",
     {{C, {0xF2, 0xF2, 0x03, 0x01, 0x02, 0x03}}}, {}},
    {"terminal: other packet types are text", {{C, {0xE3, 0x05, 0xE8, 0x02, 0x61, 0x62, 0xF3, 0x00}}}, {}},
    {"a payload begun in play is finished by the terminal framer with its own type",
     {{P, {0xE8, 0x02, 0x61}}, {C, {0x62}}}, {{"InsertMessage", {0x02, 0x61, 0x62, 0xFF}}}},
    {"a length still awaited after a switch to the terminal meets its length test",
     {{P, {0xE8}}, {C, {0x02, 0x61, 0x62}}}, {}},
    {"an entry header seen by the terminal framer is finished in play",
     {{C, {0xF2}}, {P, {0x03, 0x21, 0x30, 0xB0}}},
     {{"SetState", {0x03, 0x21, 0x30, 0xB0, 0xFF}}, {"RefreshEntry", {0x03, 0x21, 0x30, 0xB0, 0xFF}}}},
};

class FramingTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
};

TEST_F(FramingTest, Cases) {
    for (const FramingCase& c : framingCases) {
        SCOPED_TRACE(c.what);
        // The framer keeps its place between calls, so a case that ends in the middle of a packet
        // would otherwise swallow the start of the next one.
        resetAll();
        for (const Chunk& chunk : c.chunks) Feed(chunk.bytes, chunk.framer);
        // Must stop the test on a mismatch, because the loop below indexes the log by the expected
        // count.
        ASSERT_EQ(calls().size(), c.expect.size());
        for (size_t i = 0; i < c.expect.size(); i++) {
            EXPECT_EQ(calls()[i].name, c.expect[i].name);
            EXPECT_EQ(calls()[i].bytes, c.expect[i].packet);
        }
    }
}

// A packet of length 0 has no last payload byte to set it off, so it is dispatched when another
// byte is seen. An empty chunk brings none and changes nothing.
TEST_F(FramingTest, EmptyPacketAtChunkEndWaitsForMoreInput) {
    Feed({0xE8, 0x00});
    EXPECT_TRUE(calls().empty());
    Feed({});
    EXPECT_TRUE(calls().empty());
    Feed({0x10});
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].bytes, (Bytes{0x00, 0xFF}));
}

TEST_F(FramingTest, LastPayloadByteDispatchesInTheSameCall) {
    Feed({0xE8, 0x02, 0x61});
    EXPECT_TRUE(calls().empty());
    Feed({0x62});
    EXPECT_EQ(countOf("InsertMessage"), 1);
}

// The stream mixes noise, empty packets, header values inside payloads, types without a handler
// and a payload of the full 255 bytes. It ends in an empty packet that still waits for a byte, so
// the reset in the loop must drop that wait before the next round.
TEST_F(FramingTest, AnyChunkingGivesTheSameCalls) {
    Bytes stream = Cat({{0x0D, 0x0A}, Pkt(10, {}), Pkt(8, {'h', 'i'}), Pkt(14, {0xE8, 0x01, 0x41}), Pkt(8, {}),
                        Pkt(9, {0xF3, 0xE0}), Pkt(31, Bytes(255, 0xE8)), Pkt(19, {}), Pkt(11, {})});
    Feed(stream);
    // A copy, since calls() returns the log itself and resetAll clears it.
    std::vector<Call> whole = calls();
    ASSERT_FALSE(whole.empty());
    for (size_t size = 1; size <= 17; size++) {
        SCOPED_TRACE(size);
        resetAll();
        for (size_t i = 0; i < stream.size(); i += size)
            Feed(Bytes(stream.begin() + long(i), stream.begin() + long(std::min(stream.size(), i + size))));
        ASSERT_EQ(calls().size(), whole.size());
        for (size_t i = 0; i < whole.size(); i++) {
            EXPECT_EQ(calls()[i].name, whole[i].name);
            EXPECT_EQ(calls()[i].bytes, whole[i].bytes);
        }
    }
}

// SeeText gets only bytes and a count, so its destination has to be a global, set by FeedCut
// before the framer runs.
Bytes* textSeen;
void SeeText(const uint8_t* bytes, int16_t count) { textSeen->insert(textSeen->end(), bytes, bytes + count); }

// Feeds the stream in two chunks cut at `cut` to the framer of the state the
// client starts in; returns the stream position where that framer handed
// the rest of its chunk back (the stream's size if it never did).
size_t FeedCut(const Bytes& stream, size_t cut, int16_t state, Bytes& text) {
    setClientState(state);
    textSeen = &text;
    size_t done = 0;
    for (Bytes chunk : {Bytes(stream.begin(), stream.begin() + long(cut)), Bytes(stream.begin() + long(cut), stream.end())}) {
        // A cut at 0 or at the end leaves one chunk empty, and the data pointer of an empty vector
        // may be null, which memcpy must not be given.
        if (!chunk.empty()) std::memcpy(inbuf, chunk.data(), chunk.size());
        const int16_t n = int16_t(chunk.size());
        const int16_t took = state == ST_COMM ? ProcessSerialDuringComm(n, 0, SeeText) : ProcessSerialDuringPlay(n);
        done += size_t(took);
        // The framer may stop short, or cross to the other state with exactly the last byte of the
        // chunk. The second test is for that case: with "ok" and an entry packet cut at 7, all 7
        // bytes are taken, yet the next chunk belongs to the other framer.
        if (took < n || (GetState() == ST_COMM) != (state == ST_COMM)) return done;
    }
    return done;
}

// Stop positions count whole packets. "ok" and the 5-byte entry packet end at 7. In the play case
// 4 + 2 + 5 + 8 bytes give 19: the fourth quit is empty, so '$' sets it off but is handed back
// uncounted. Cut at 19, the second chunk is therefore refused from its first byte. The death and
// entry packets before the quits change the state too, but not to ST_COMM, so the play framer goes
// on.
TEST_F(FramingTest, CutAnywhereTheFramerStopsWhereTheClientCrossesAndPassesOnlyText) {
    const Bytes entry = Pkt(18, {0x21, 0x30, 0xB0});
    const Bytes quits = Cat({Pkt(19, {}), Pkt(19, {}), Pkt(19, {}), Pkt(19, {})});
    struct Case {
        const char* what;
        int16_t state;
        Bytes stream;
        size_t stop;  // where the rest of the stream is no longer this framer's
        Bytes text;   // what the terminal framer passed on
    };
    const Case cases[] = {
        {"text around an entry packet", ST_COMM, Cat({{'o', 'k'}, entry, {'A', 0xE8, 0x01, 'B'}}), 7, {'o', 'k'}},
        {"a wrong length: header and length are text", ST_COMM, {'a', 0xF2, 0x05, 'b', 0xF2, 0x02}, 6,
         {'a', 0xF2, 0x05, 'b', 0xF2, 0x02}},
        {"other packets in the terminal are text", ST_COMM, {0xE3, 0x02, 0xE8, 0x01, 'x'}, 5, {0xE3, 0x02, 0xE8, 0x01, 'x'}},
        {"the fourth quit hands the rest to the terminal", ST_PLAY,
         Cat({Pkt(8, {'h', 'i'}), Pkt(16, {}), entry, quits, {'$', ' '}}), 19, {}},
    };
    for (const Case& c : cases) {
        for (size_t cut = 0; cut <= c.stream.size(); cut++) {
            SCOPED_TRACE(::testing::Message() << c.what << ", cut at " << cut);
            resetAll();
            Bytes text;
            EXPECT_EQ(FeedCut(c.stream, cut, c.state, text), c.stop);
            EXPECT_EQ(text, c.text);
        }
    }
}

// The buffer needs 257 bytes: the length at 0, the payload at 1 to 255 and the mark at 256.
TEST_F(FramingTest, LongestPacketEndsWithTheMarkInsideTheBuffer) {
    Bytes body(255, 0x5A);
    Deliver(8, body);
    ASSERT_EQ(countOf("InsertMessage"), 1);
    EXPECT_EQ(packet[0], 255);
    EXPECT_EQ(packet[255], 0x5A);
    EXPECT_EQ(packet[256], 0xFF);
}

TEST_F(FramingTest, NegativeCountFromAFailedReadIsIgnored) {
    // A header left in the buffer shows whether the call reads it. If it did, the 0xE8 fed next
    // would be taken as a length of 232 and no message would come. The last zero fed only sets off
    // the empty packet.
    inbuf[0] = 0xE8;
    ProcessSerialDuringPlay(-5);
    Feed({0xE8, 0x00, 0x00});
    EXPECT_EQ(countOf("InsertMessage"), 1);
}

}  // namespace
