// Decoding of every incoming packet body into the game tables.
#include <gtest/gtest.h>

#include "protocol/data.h"
#include "protocol/doubles.h"
#include "protocol/wire.h"
#include "shell/state.h"
#include "support/trace.h"

using namespace prototest;

namespace {

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
};

// Three bytes holding an 18-bit position, high bits first, and six low bits.
Bytes Pos(int x, int y, int low6) { return {uint8_t(x >> 1), uint8_t((x & 1) << 7 | y >> 2), uint8_t((y & 3) << 6 | low6)}; }

// ---- galactic --------------------------------------------------------------

TEST_F(HandlerTest, GalacticShipRecords) {
    // Each record has four bytes. In the first, 0x80 gives x = 128 * 2 = 256, and the low six bits
    // of 0x23 hold slot 3 plus bit 5, which adds 8 to the status: 1 + 8 = 9. In the second, 0x4A
    // puts 1 into the low bits of y and leaves slot 10 with bit 5 clear, so the status is 1. The
    // last byte is the race.
    Deliver(0, {0x80, 0x00, 0x23, 0x02, 0x12, 0x34, 0x4A, 0x05});
    const GalaPlayer& p = GalaPlayerTable[3];
    EXPECT_EQ(p.x, 256);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.race, 2);
    EXPECT_EQ(p.status, 9);
    const GalaPlayer& q = GalaPlayerTable[10];
    EXPECT_EQ(q.x, 0x12 * 2);
    EXPECT_EQ(q.y, 0x34 * 4 + 1);
    EXPECT_EQ(q.race, 5);
    EXPECT_EQ(q.status, 1);
    EXPECT_EQ(callNames(), std::vector<std::string>{"RefreshGalacticPlayers"});
}

TEST_F(HandlerTest, GalacticShipEmptyStillRefreshes) {
    Deliver(0, {});
    EXPECT_EQ(callNames(), std::vector<std::string>{"RefreshGalacticPlayers"});
    EXPECT_EQ(GalaPlayerTable[0].status, 0);
}

// The table has slots 0 to 19, so 0x14 = 20 ends the packet there. The record before it stays
// written, the one after it is not read, and the refresh is left out.
TEST_F(HandlerTest, GalacticShipStopsAtABadSlotWithoutRefresh) {
    Deliver(0, {0x10, 0x00, 0x01, 0x00, 0x10, 0x00, 0x14, 0x00, 0x10, 0x00, 0x02, 0x00});
    EXPECT_EQ(GalaPlayerTable[1].status, 1);
    EXPECT_EQ(GalaPlayerTable[2].status, 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(HandlerTest, GalacticShipIgnoresTrailingPartialRecord) {
    packet[6] = 0x03;  // stale byte where a partial record's slot would be read
    Deliver(0, {0x80, 0x00, 0x23, 0x02, 0x10, 0x00});
    EXPECT_EQ(GalaPlayerTable[3].status, 9);
    EXPECT_EQ(countOf("RefreshGalacticPlayers"), 1);
    // Counts over the whole table, so a record made from the two left-over bytes would show in
    // whichever slot it landed.
    int drawn = 0;
    for (const GalaPlayer& p : GalaPlayerTable) drawn += p.status != 0;
    EXPECT_EQ(drawn, 1);
}

// Puts planet i at (10 + i, 500 - i) with owner i % 8 in the low three bits and the flags in the
// three above. Planet 39 is thus at (49, 461) with owner 7.
Bytes FullPlanets(int flagBits, size_t extra = 0) {
    Bytes body;
    for (int i = 0; i < PLANET_COUNT; i++) {
        Bytes r = Pos(10 + i, 500 - i, (flagBits << 3) | (i % 8));
        body.insert(body.end(), r.begin(), r.end());
    }
    body.insert(body.end(), extra, 0x77);
    return body;
}

// 40 planets of three bytes make 120. One or two bytes more are tolerated, while 119 and 123 are
// refused.
TEST_F(HandlerTest, FullPlanetPacketLengths) {
    struct {
        size_t length;
        bool accepted;
    } cases[] = {{120, true}, {121, true}, {122, true}, {119, false}, {123, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.length);
        resetAll();
        Bytes body = FullPlanets(2);
        // Cuts the body or pads it, so one builder serves the lengths on both sides of the limits.
        body.resize(c.length, 0x77);
        Deliver(2, body);
        EXPECT_EQ(qbxtest::traceLines(), std::vector<std::string>{"HandleGPlanet"});
        if (c.accepted) {
            EXPECT_EQ(callNames(), (std::vector<std::string>{"EraseAllPlanets", "RefreshGalacticPlanets"}));
            EXPECT_EQ(GalaPlanetTable[39].x, 49);
            EXPECT_EQ(GalaPlanetTable[39].y, 461);
            EXPECT_EQ(GalaPlanetTable[39].owner, 39 % 8);
            EXPECT_EQ(GalaPlanetTable[39].dirty, 1);
        } else {
            ASSERT_EQ(callNames(), std::vector<std::string>{"WarningCstr"});
            EXPECT_EQ(calls()[0].text, "Gplanet recv error!");
            // The length is judged before any row is written, so a refused packet leaves the table
            // as it was.
            EXPECT_EQ(GalaPlanetTable[39].x, 0);
        }
    }
}

// A full packet ORs its flags in: 101 and then 010 give 111, and a packet of zeros clears nothing.
// Only a delta can take a flag away.
TEST_F(HandlerTest, PlanetFlagsAddUpOverFullPacketsAndDeltaReplacesThem) {
    Deliver(2, FullPlanets(0b101));
    Deliver(2, FullPlanets(0b010));
    EXPECT_EQ(GalaPlanetTable[7].flags, 0b111);
    GalaPlanetTable[7].flags = 0b1000;
    Deliver(2, FullPlanets(0));
    EXPECT_EQ(GalaPlanetTable[7].flags, 0b1000);
    // Delta for planet 45 (= 5), owner 0b101, flags 0b0110; then planet 7, owner 3, flags 1.
    Deliver(1, {45 << 2 | 0b10, 0x80 | 0x70 | 0b0110, 7 << 2 | 0b01, 0x80 | 0b0001});
    // The owner is split over both bytes: its two high bits are the low bits of the first, its low
    // bit is the top bit of the second. 10 and 1 give 5, 01 and 1 give 3. The 0x70 bits are
    // ignored.
    EXPECT_EQ(GalaPlanetTable[5].owner, 5);
    EXPECT_EQ(GalaPlanetTable[5].flags, 0b0110);
    EXPECT_EQ(GalaPlanetTable[7].owner, 3);
    EXPECT_EQ(GalaPlanetTable[7].flags, 0b0001);
    EXPECT_EQ(GalaPlanetTable[5].x, 15);  // position untouched
    EXPECT_EQ(calls().back().name, "RefreshGalacticPlanets");
}

TEST_F(HandlerTest, PlanetDeltaNumbersWrapModulo40) {
    // The number field has six bits and can say 63, past the 40 planets: 63 - 40 = 23.
    Deliver(1, {63 << 2, 0x0F});
    EXPECT_EQ(GalaPlanetTable[23].flags, 15);
    EXPECT_EQ(GalaPlanetTable[23].dirty, 1);
}

// ---- tactical --------------------------------------------------------------

TEST_F(HandlerTest, OwnShipRecordLoadsClassOnce) {
    // x is 0x64 * 2 plus the top bit of 0x90, so 201, and y is 0x10 * 4 = 64. The low six bits are
    // 3: bit 0 is the shield, shown as flag 32, and bit 1 marks the own ship, flag 64, together
    // 96. 0x28 >> 3 is slot 5, and picture 0x25 = 37 gives class 37 / 16 = 2.
    Deliver(3, {0x64, 0x90, 0x03, 0x28, 0x25});
    ASSERT_EQ(TacShipCount, 1);
    const TacShip& s = TacShipTable[0];
    EXPECT_EQ(s.x, 201);
    EXPECT_EQ(s.y, 64);
    EXPECT_EQ(s.slot, 5);
    EXPECT_EQ(s.image, 37);
    EXPECT_EQ(s.flags, 96);
    EXPECT_EQ(me.slot, 5);
    EXPECT_EQ(me.shieldUp, 1);
    EXPECT_EQ(me.cloaked, 0);
    EXPECT_EQ(me.shipClass, 2);
    ASSERT_NE(lastCall("GetShipInfo"), nullptr);
    EXPECT_EQ(lastCall("GetShipInfo")->arg, 2);
    // The same record again: the class is known by now, so it is not asked for a second time.
    Deliver(3, {0x64, 0x90, 0x03, 0x28, 0x25});
    EXPECT_EQ(countOf("GetShipInfo"), 1);
}

// The class comes from the picture number: the first and the last class.
TEST_F(HandlerTest, OwnShipClassComesFromItsPicture) {
    for (int16_t shipClass : {int16_t(0), int16_t(5)}) {
        resetAll();
        // Class 0 is a real class, so the load depends on the unset value being a different one.
        ASSERT_EQ(me.shipClass, NO_SHIP_CLASS);
        // Sixteen pictures belong to a class: picture 83 gives 83 / 16 = 5, and picture 3 gives 0.
        // The 0x02 marks the record as the own ship, without which no class is loaded.
        Deliver(3, {0x10, 0x00, 0x02, 0x00, uint8_t(shipClass * 16 + 3)});
        ASSERT_NE(lastCall("GetShipInfo"), nullptr) << shipClass;
        EXPECT_EQ(lastCall("GetShipInfo")->arg, shipClass);
    }
}

TEST_F(HandlerTest, CloakedOwnShipKeepsShieldStateButHidesIt) {
    // With a class already set, the picture of another class in the record neither changes it nor
    // causes a load.
    me.shipClass = 2;
    Bytes r = Pos(100, 100, 5 << 3 | 4 | 2 | 1);
    r.insert(r.end(), {uint8_t(7 << 3 | 1), 0x10});  // slot 7, image 256 + 16 (class 1 of race 2)
    Deliver(3, r);
    // 8 is the cloak, 5 the top three of the six low bits, 64 the own ship. The 32 for the shield
    // is missing although me.shieldUp is set.
    EXPECT_EQ(TacShipTable[0].flags, 8 + 5 + 64);
    EXPECT_EQ(TacShipTable[0].image, 272);
    EXPECT_EQ(me.cloaked, 1);
    EXPECT_EQ(me.shieldUp, 1);
    EXPECT_EQ(me.shipClass, 2);
    EXPECT_EQ(countOf("GetShipInfo"), 0);
}

// Without bit 1 the record is another ship's and me stays untouched. The low bit of the fourth
// byte is the ninth bit of the picture, clear here, so the picture is 255.
TEST_F(HandlerTest, OtherShipWithShieldShowsIt) {
    Bytes r = Pos(3, 4, 1);
    r.insert(r.end(), {uint8_t(31 << 3), 0xFF});
    Deliver(3, r);
    EXPECT_EQ(TacShipTable[0].flags, 32);
    EXPECT_EQ(TacShipTable[0].slot, 31);
    EXPECT_EQ(TacShipTable[0].image, 255);
    EXPECT_EQ(me.slot, 0);
}

TEST_F(HandlerTest, PlanetExplosionAndLineRecords) {
    // Six low bits serve each record kind differently: three for the owner and three for the info
    // of a planet, two for the kind and four for the frame of an explosion.
    Bytes planet = Pos(511, 300, 6 << 3 | 3);
    planet.push_back(33);
    Deliver(4, planet);
    ASSERT_EQ(TacPlanetCount, 1);
    EXPECT_EQ(TacPlanetTable[0].x, 511);
    EXPECT_EQ(TacPlanetTable[0].y, 300);
    EXPECT_EQ(TacPlanetTable[0].owner, 6);
    EXPECT_EQ(TacPlanetTable[0].info, 3);
    EXPECT_EQ(TacPlanetTable[0].planet, 33);

    Deliver(6, Pos(1, 2, 3 << 4 | 11));
    ASSERT_EQ(TacExplodCount, 1);
    EXPECT_EQ(TacExplodTable[0].kind, 3);
    EXPECT_EQ(TacExplodTable[0].frame, 11);
    EXPECT_EQ(TacExplodTable[0].y, 2);

    // x2 = 0x1AB, y2 = 0x0CD, race 9.
    Bytes line = Pos(7, 8, 0x1AB >> 3);
    // The end point crosses byte borders. x2 = 0x1AB puts 0x35 into the position's low six bits
    // and its last three bits, 3, on top of the fourth byte. y2 = 0x0CD follows with 0xC below
    // them and 0xD in the last byte, next to the race: 0x6C, 0xD9.
    line.insert(line.end(), {uint8_t((0x1AB & 7) << 5 | 0x0CD >> 4), uint8_t((0x0CD & 0xF) << 4 | 9)});
    Deliver(7, line);
    ASSERT_EQ(TacLineCount, 1);
    const TacLine& l = TacLineTable[0];
    EXPECT_EQ((std::vector<int>{l.x1, l.y1, l.x2, l.y2, l.race}), (std::vector<int>{7, 8, 0x1AB, 0x0CD, 9}));
}

TEST_F(HandlerTest, UpdateBracketEmptiesWhatDidNotArrive) {
    TacPlanetCount = 3;
    TacLineCount = 2;
    TacExplodCount = 4;
    TacShipCount = 5;
    TacTorpCount = 6;
    Deliver(10, {});
    // Five list categories with one bit each, all set by the opening packet. A list that arrives
    // clears its bit, and the closing packet empties the lists whose bit is still set. The bits
    // themselves stay, as checked below.
    EXPECT_EQ(updateNotReceived, 31);
    Deliver(3, {});  // an empty ship list still counts as received
    Deliver(6, Pos(1, 1, 0));
    Deliver(11, {});
    EXPECT_EQ(TacShipCount, 0);
    EXPECT_EQ(TacExplodCount, 1);
    EXPECT_EQ(TacPlanetCount, 0);
    EXPECT_EQ(TacLineCount, 0);
    EXPECT_EQ(TacTorpCount, 0);
    EXPECT_EQ(updateNotReceived, UPD_LINES | UPD_PLANETS | UPD_TORPS);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"BeginUpdate", "EndUpdate"}));
}

TEST_F(HandlerTest, SecondListOfACategoryReplacesTheFirst) {
    Deliver(10, {});
    Deliver(6, Cat({Pos(1, 1, 0), Pos(2, 2, 0)}));
    Deliver(6, Pos(3, 3, 0));
    EXPECT_EQ(TacExplodCount, 1);
    EXPECT_EQ(TacExplodTable[0].x, 3);
}

// Torpedoes arrive in several packet types within one update, so only the first of them empties
// the list. The 9 left from before goes, then 2 + 1 make 3. The other categories start over with
// every packet.
TEST_F(HandlerTest, TorpedoPacketsAccumulateWithinAnUpdate) {
    TacTorpCount = 9;
    Deliver(10, {});
    Deliver(5, Cat({Pos(10, 20, 0b11), Pos(30, 40, 0b00)}));
    Deliver(21, {0xA5, 0x03 | 0x7C, 0x01});  // x = 0x1A5, y = (0x7F >> 1) | 1 << 7 = 0xBF
    Deliver(11, {});
    ASSERT_EQ(TacTorpCount, 3);
    EXPECT_EQ(TacTorpTable[0].enemy, 1);
    EXPECT_EQ(TacTorpTable[0].plasma, 1);
    EXPECT_EQ(TacTorpTable[1].enemy, 0);
    EXPECT_EQ(TacTorpTable[1].x, 30);
    EXPECT_EQ(TacTorpTable[2].x, 0x1A5);
    EXPECT_EQ(TacTorpTable[2].y, 0xBF);
    // The three-byte record has no bit for the side. The packet type decides: type 21 gives enemy
    // 1, type 22 below gives 0.
    EXPECT_EQ(TacTorpTable[2].enemy, 1);
    EXPECT_EQ(TacTorpTable[2].plasma, 0);
    // Outside a bracket torpedoes keep accumulating.
    Deliver(22, {0x01, 0x04, 0x00});
    ASSERT_EQ(TacTorpCount, 4);
    EXPECT_EQ(TacTorpTable[3].x, 1);
    EXPECT_EQ(TacTorpTable[3].y, 2);
    EXPECT_EQ(TacTorpTable[3].enemy, 0);
}

TEST_F(HandlerTest, PlasmaStreamRecordCountFollowsTheLength) {
    // 27 bytes of ones: 216 bits hold 11 records of 19 bits, 7 bits of padding.
    Deliver(10, {});
    // Records are packed without gaps, lowest bit first, so their number follows from the length:
    // 27 * 8 / 19 = 11.
    Deliver(23, Bytes(27, 0xFF));
    ASSERT_EQ(TacTorpCount, 11);
    EXPECT_EQ(TacTorpTable[10].x, 511);
    EXPECT_EQ(TacTorpTable[10].y, 511);
    EXPECT_EQ(TacTorpTable[10].enemy, 1);
    EXPECT_EQ(TacTorpTable[10].plasma, 1);
    // Enemy bit 0, x 3, y 4: bits 0 | 3 << 1 | 4 << 10.
    Deliver(23, {0x06, 0x10, 0x00});
    // 24 bits hold one record and 5 spare bits. It is added to the 11 before it, since the update
    // is still open.
    ASSERT_EQ(TacTorpCount, 12);
    EXPECT_EQ(TacTorpTable[11].enemy, 0);
    EXPECT_EQ(TacTorpTable[11].x, 3);
    EXPECT_EQ(TacTorpTable[11].y, 4);
}

TEST_F(HandlerTest, RecordsBeyondCapacityAreDropped) {
    struct {
        uint8_t type;
        int size;
        int16_t* count;
        int16_t capacity;
        bool accumulates;
    } cases[] = {{3, 5, &TacShipCount, TAC_SHIP_MAX, false},     {4, 4, &TacPlanetCount, TAC_PLANET_MAX, false},
                 {6, 3, &TacExplodCount, TAC_EXPLOD_MAX, false}, {7, 5, &TacLineCount, TAC_LINE_MAX, false},
                 {5, 3, &TacTorpCount, TAC_TORP_MAX, true},      {21, 3, &TacTorpCount, TAC_TORP_MAX, true}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.type));
        resetAll();
        Deliver(10, {});
        // The most whole records that fit into 255 bytes: 51 of five bytes, 63 of four, 85 of
        // three. A length that is not a multiple would add a partial record.
        Bytes body(size_t(255 / c.size * c.size), 0);
        for (int round = 0; round < 3; round++) Deliver(c.type, body);
        // Replacing lists hold the last packet at most, accumulating ones all three: 3 * 85 = 255
        // torpedoes sent. Whatever exceeds the capacity is expected to be gone.
        int sent = 255 / c.size * (c.accumulates ? 3 : 1);
        EXPECT_EQ(*c.count, std::min<int>(c.capacity, sent));
    }
}

// ---- status, text and control ----------------------------------------------

TEST_F(HandlerTest, StatusBody) {
    // The first three values have seven bits each and run across the byte borders. 0xC8 >> 1 is
    // 100. The low bit of 0xC8 and 0x0A >> 2 give 2. The low two bits of 0x0A, 2 * 32, and 0xF3 >>
    // 3 = 30 give 94. The next three take four bits each: 9 and 7 from 0x97, 5 from 0x59. The
    // armies are the low five bits of 0xA3.
    Deliver(13, {0xC8, 0x0A, 0xF3, 0x97, 0x59, 0xA3});
    EXPECT_EQ(std::vector<int16_t>(me.status, me.status + 6), (std::vector<int16_t>{100, 2, 94, 9, 7, 5}));
    EXPECT_EQ(me.armyBoxNumber, 3);
    EXPECT_EQ(me.alert, 2);
    EXPECT_EQ(me.beam, 1);
    EXPECT_EQ(me.repair, 1);
    EXPECT_EQ(me.tractor, 0);
    EXPECT_EQ(me.lock, 1);
    EXPECT_EQ(me.armies, 3);
    EXPECT_EQ(callNames(), std::vector<std::string>{"RefreshInfo"});
    // Sets the bits that cross a border: the low bit of 0x01 alone makes 64 of the second value,
    // and 3 * 32 + 31 makes 127 of the third.
    Deliver(13, {0x01, 0x03, 0xFF, 0x00, 0x00, 0x5F});
    EXPECT_EQ(me.status[1], 64);
    EXPECT_EQ(me.status[2], 127);
    EXPECT_EQ(me.tractor, 1);
    EXPECT_EQ(me.armies, 31);
}

TEST_F(HandlerTest, MessageAndWarningPassThePacketItself) {
    Deliver(8, {'h', 'e', 'y'});
    Deliver(9, {'o', 'k'});
    ASSERT_EQ(callNames(), (std::vector<std::string>{"InsertMessage", "Warning"}));
    EXPECT_EQ(calls()[0].arg, 1);
    EXPECT_EQ(calls()[0].bytes, (Bytes{3, 'h', 'e', 'y', 0xFF}));
    EXPECT_EQ(calls()[1].arg, 1);
    EXPECT_EQ(calls()[1].bytes, (Bytes{2, 'o', 'k', 0xFF}));
}

// Slot and class share the first byte, then come the rank, six 16-bit numbers with the low byte
// first, and the name up to the end of the packet. The last three numbers are fixed values that
// the expected lines don't show.
Bytes PlayerBody(int slot, int cls, int rank, unsigned kills, unsigned wins, unsigned losses, const std::string& name) {
    Bytes b{uint8_t(slot << 3 | cls), uint8_t(rank)};
    for (unsigned v : {kills, wins, losses, 500u, 600u, 700u}) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

// Kills come in hundredths, so 1234 prints as 12.34. Names are cut at 16 characters or at a zero
// byte. A class or rank outside its table prints as a bare "?" without padding, which makes that
// line shorter than the others.
TEST_F(HandlerTest, PlayerListLines) {
    struct {
        const char* what;
        Bytes body;
        int16_t race;
        const char* line;
    } cases[] = {
        {"example", PlayerBody(3, 2, 4, 1234, 10, 3, "Bob"), 0,
         "F3 CA Captain    Bob               12.34    10     3"},
        {"labels missing", PlayerBody(19, 7, 9, 65535, 65535, 0, "x"), 6,
         "?j ? ? x                655.35 65535     0"},
        {"long name cut", PlayerBody(10, 6, 8, 0, 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 5,
         "?a GA Admiral    ABCDEFGHIJKLMNOP   0.00     0     0"},
        {"zero ends the name", PlayerBody(0, 0, 0, 5, 1, 2, std::string("Al\0ice", 6)), 3,
         "O0 SC Ensign     Al                 0.05     1     2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetAll();
        // The packet doesn't carry the race. The handler takes it from the galactic table, so it
        // must be there before the packet comes.
        GalaPlayerTable[c.body[0] >> 3].race = c.race;
        Deliver(12, c.body);
        const Call* call = lastCall("InsertPlayer");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->arg, c.body[0] >> 3);
        EXPECT_EQ(call->text, c.line);
        EXPECT_EQ(call->bytes[0], std::string(c.line).size());
    }
}

// 20 is the first slot past the table and 31 the largest the five-bit field can hold.
TEST_F(HandlerTest, PlayerListIgnoresSlotsOf20AndMore) {
    Deliver(12, PlayerBody(20, 0, 0, 0, 0, 0, "Zed"));
    Deliver(12, PlayerBody(31, 0, 0, 0, 0, 0, "Zed"));
    EXPECT_TRUE(calls().empty());
}

TEST_F(HandlerTest, DeadPlayersAreRemoved) {
    for (GalaPlayer& p : GalaPlayerTable) p.status = 1;
    // One bit per slot, lowest first: 0x05 is slots 0 and 2, and 0x08 in the third byte is 16 + 3
    // = 19. The 0xF0 bits would be slots 20 to 23, which don't exist and must be ignored.
    Deliver(17, {0x05, 0x00, 0x08 | 0xF0});
    std::vector<int> removed;
    for (const Call& c : calls())
        if (c.name == "RemovePlayer") removed.push_back(c.arg);
    EXPECT_EQ(removed, (std::vector<int>{0, 2, 19}));
    EXPECT_EQ(countOf("RefreshGalacticPlayers"), 3);
    EXPECT_EQ(GalaPlayerTable[0].status, 0);
    EXPECT_EQ(GalaPlayerTable[1].status, 1);
    EXPECT_EQ(GalaPlayerTable[2].status, 0);
    EXPECT_EQ(GalaPlayerTable[19].status, 0);
}

TEST_F(HandlerTest, EntryPacketEntersOnceAndRefreshesEachTime) {
    setClientState(ST_DEAD);
    // Five half-bytes, the high one first: the counts 2, 1, 3 and 0, then 0xB = 11 for the open
    // races.
    Deliver(18, {0x21, 0x30, 0xB0});
    EXPECT_EQ(std::vector<int16_t>(game.raceCount, game.raceCount + 4), (std::vector<int16_t>{2, 1, 3, 0}));
    EXPECT_EQ(game.openRaces, 11);
    Deliver(18, {0xFF, 0xFF, 0xFF});
    EXPECT_EQ(game.openRaces, 15);
    EXPECT_EQ(game.raceCount[3], 15);
    // Only the first packet changes the state, as the client is in ST_ENTER when the second one
    // comes.
    EXPECT_EQ(callNames(), (std::vector<std::string>{"SetState", "RefreshEntry", "RefreshEntry"}));
    EXPECT_EQ(calls()[0].arg, ST_ENTER);
}

TEST_F(HandlerTest, StateChangingPackets) {
    setClientState(ST_WAIT);
    Deliver(15, {});
    EXPECT_EQ(GetState(), ST_PLAY);
    Deliver(16, {});
    EXPECT_EQ(GetState(), ST_DEAD);
    Deliver(15, {});
    EXPECT_EQ(GetState(), ST_PLAY);
    // Three quits are only counted; the fourth leaves the game and sets the counter back to 0.
    // Whether a quit has a payload makes no difference.
    for (int i = 0; i < 3; i++) Deliver(19, {0x01});
    EXPECT_EQ(GetState(), ST_PLAY);
    EXPECT_EQ(QuitCount, 3);
    Deliver(19, {});
    EXPECT_EQ(GetState(), ST_COMM);
    EXPECT_EQ(QuitCount, 0);
    // Two entries into play, one death and the return to the terminal. The first three quits add
    // none.
    EXPECT_EQ(countOf("SetState"), 4);
}

// ---- static tables ---------------------------------------------------------

TEST(DataTables, LabelsAndFallbacks) {
    // Slots from 10 on are lettered from 'a', so 23 is 'n'. Numbers outside a table give a
    // question mark instead of a read past its end.
    EXPECT_EQ(ShipIdLetter(10), 'a');
    EXPECT_EQ(ShipIdLetter(19), 'j');
    EXPECT_EQ(ShipIdLetter(23), 'n');
    EXPECT_EQ(ShipIdLetter(24), '?');
    EXPECT_EQ(RaceLetter(4), 'I');
    EXPECT_EQ(RaceLetter(-1), '?');
    EXPECT_STREQ(ShipClassName(5), "SB");
    EXPECT_STREQ(RankName(4), "Captain   ");
    EXPECT_STREQ(PlanetName(32), "El ");
    EXPECT_STREQ(PlanetName(29), PlanetName(31));
    EXPECT_STREQ(PlanetName(40), "?");
    // Equal widths keep the columns after the rank aligned in the player lines.
    for (const char* rank : RankNameTable) EXPECT_EQ(std::string(rank).size(), 10u);
}

}  // namespace
