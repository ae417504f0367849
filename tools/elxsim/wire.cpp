/*
 * Packs game records into the client's bit layouts and appends them, framed as packets, to the
 * caller's buffer. Records of whole bytes go through PutRecords, which takes a packing function
 * for one record; the stream torpedoes do not end on byte boundaries and use a bit stream. Both
 * end in PutPacket, which writes the header. Fields are cut to their width, so a value too large
 * loses its high bits but does not spill into its neighbour.
 */
#include "wire.h"

#include "protocol/bitstrm.h"

#include <algorithm>

namespace elx {

namespace {

// The 18-bit position every byte record starts with; `low6` fills the rest
// of the third byte.
void PutPosition(uint8_t* r, int x, int y, int low6) {
    // Nine bits each for x and y, 0 to 511. With x 301, y 202 and low6 5 the bytes are 0x96, 0xB2
    // and 0x85.
    r[0] = uint8_t((x >> 1) & 0xFF);
    r[1] = uint8_t(((x & 1) << 7) | ((y >> 2) & 0x7F));
    r[2] = uint8_t(((y & 3) << 6) | (low6 & 0x3F));
}

// Size must be the number of bytes that encode writes for a record. Only whole records go into a
// body: at 4 bytes each, 63 fit and fill 252 of the 255.
template <size_t Size, typename Rec, typename Encode>
void PutRecords(Bytes& out, uint8_t type, const std::vector<Rec>& recs, bool split, Encode encode) {
    constexpr size_t perPacket = MaxBody / Size;
    size_t i = 0;
    // The body runs at least once, so an empty list still sends a packet of length 0. Without
    // split the loop stops after the first packet.
    do {
        size_t n = std::min(perPacket, recs.size() - i);
        uint8_t body[MaxBody];
        for (size_t k = 0; k < n; ++k) encode(body + k * Size, recs[i + k]);
        PutPacket(out, type, body, n * Size);
        i += n;
    } while (split && i < recs.size());
}

}  // namespace

void PutPacket(Bytes& out, uint8_t type, const uint8_t* body, size_t n) {
    // The length has a single byte, so a longer body is cut, not continued in another packet; this
    // also bounds PutText.
    n = std::min(n, MaxBody);
    out.push_back(uint8_t(0xE0 | (type & 0x1F)));
    out.push_back(uint8_t(n));
    out.insert(out.end(), body, body + n);
}

void PutEmpty(Bytes& out, uint8_t type) { PutPacket(out, type, nullptr, 0); }

void PutText(Bytes& out, uint8_t type, const std::string& text) {
    PutPacket(out, type, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void PutGShips(Bytes& out, const std::vector<GShipRec>& recs) {
    PutRecords<4>(out, PK_GSHIP, recs, true, [](uint8_t* r, const GShipRec& s) {
        PutPosition(r, s.x, s.y, (s.cloaked ? 0x20 : 0) | (s.slot & 0x1F));
        r[3] = uint8_t(s.race);
    });
}

void PutPlanetDeltas(Bytes& out, const std::vector<PlanetDeltaRec>& recs) {
    PutRecords<2>(out, PK_GPLANET_DELTA, recs, true, [](uint8_t* r, const PlanetDeltaRec& p) {
        // The owner's three bits straddle the bytes: planet 10, owner 5 and flags 3 give 0x2A,
        // 0x83.
        r[0] = uint8_t(((p.planet & 0x3F) << 2) | ((p.owner >> 1) & 3));
        r[1] = uint8_t(((p.owner & 1) << 7) | (p.flags & 0x0F));
    });
}

void PutGPlanets(Bytes& out, const std::vector<GPlanetRec>& recs) {
    // The record has no planet number, only its place in the list. Forty records take 120 bytes,
    // so one packet is enough.
    PutRecords<3>(out, PK_GPLANET, recs, false, [](uint8_t* r, const GPlanetRec& p) {
        PutPosition(r, p.x, p.y, ((p.flags & 7) << 3) | (p.owner & 7));
    });
}

void PutShips(Bytes& out, const std::vector<ShipRec>& recs) {
    PutRecords<5>(out, PK_SHIP, recs, false, [](uint8_t* r, const ShipRec& s) {
        PutPosition(r, s.x, s.y, ((s.phase & 7) << 3) | (s.cloaked ? 4 : 0) | (s.own ? 2 : 0) | (s.shield ? 1 : 0));
        // The image number has nine bits, the top one sharing a byte with the slot: slot 3 and
        // image 300 give 25 and 44.
        r[3] = uint8_t(((s.slot & 0x1F) << 3) | ((s.image >> 8) & 1));
        r[4] = uint8_t(s.image & 0xFF);
    });
}

void PutPlanets(Bytes& out, const std::vector<PlanetRec>& recs) {
    PutRecords<4>(out, PK_PLANET, recs, false, [](uint8_t* r, const PlanetRec& p) {
        PutPosition(r, p.x, p.y, ((p.owner & 7) << 3) | (p.info & 7));
        r[3] = uint8_t(p.planet);
    });
}

void PutExplosions(Bytes& out, const std::vector<ExpRec>& recs) {
    PutRecords<3>(out, PK_EXP, recs, false, [](uint8_t* r, const ExpRec& e) {
        PutPosition(r, e.x, e.y, ((e.kind & 3) << 4) | (e.frame & 0x0F));
    });
}

void PutLines(Bytes& out, const std::vector<LineRec>& recs) {
    PutRecords<5>(out, PK_LINE, recs, false, [](uint8_t* r, const LineRec& l) {
        // The end point fills the bits left over: x2 is split 6 and 3, y2 5 and 4. With x2 300 and
        // y2 200, low6 is 37, the fourth byte 0x8C, and the last has 8 in its high half above the
        // race.
        PutPosition(r, l.x1, l.y1, (l.x2 >> 3) & 0x3F);
        r[3] = uint8_t(((l.x2 & 7) << 5) | ((l.y2 >> 4) & 0x1F));
        r[4] = uint8_t(((l.y2 & 15) << 4) | (l.race & 15));
    });
}

void PutTorps(Bytes& out, const std::vector<TorpRec>& recs) {
    // PutRecords would send an empty packet for an empty list; here nothing is sent.
    if (recs.empty()) return;
    PutRecords<3>(out, PK_TORP, recs, true, [](uint8_t* r, const TorpRec& t) {
        PutPosition(r, t.x, t.y, (t.plasma ? 2 : 0) | (t.enemy ? 1 : 0));
    });
}

void PutStreamTorps(Bytes& out, uint8_t type, const std::vector<TorpRec>& recs) {
    const bool plasma = type == PK_PLASMATORP;
    const size_t bits = plasma ? 19 : 18;
    // A body has 2040 bits, room for 113 records of 18 bits or 107 of 19. Only the plasma type
    // carries the enemy bit, ahead of the position.
    const size_t perPacket = MaxBody * 8 / bits;
    for (size_t i = 0; i < recs.size(); i += perPacket) {
        _bitstream* s = NewBitStream();
        if (!s) return;
        for (size_t k = i; k < std::min(recs.size(), i + perPacket); ++k) {
            if (plasma) AppendOneBit(s, uint8_t(recs[k].enemy ? 1 : 0));
            AppendNBits(s, uint32_t(recs[k].x & 0x1FF), 9);
            AppendNBits(s, uint32_t(recs[k].y & 0x1FF), 9);
        }
        // The stream keeps its byte count in buffer[0] and its data from buffer[1] on.
        PutPacket(out, type, s->buffer + 1, s->buffer[0]);
        FreeBitStream(s);
    }
}

void PutStatus(Bytes& out, const StatusRec& s) {
    uint8_t b[6];
    // Shield, damage and fuel take seven bits each and run on across the bytes. Shield 100, damage
    // 70 and fuel 90 give 201, 26 and 208, with armyBox added to the last.
    b[0] = uint8_t(((s.shield & 0x7F) << 1) | ((s.damage >> 6) & 1));
    b[1] = uint8_t(((s.damage & 0x3F) << 2) | ((s.fuel >> 5) & 3));
    b[2] = uint8_t(((s.fuel & 0x1F) << 3) | (s.armyBox & 7));
    b[3] = uint8_t(((s.warp & 15) << 4) | (s.wtemp & 15));
    b[4] = uint8_t(((s.etemp & 15) << 4) | ((s.alert & 3) << 2) | (s.beam & 3));
    b[5] = uint8_t((s.repair ? 0x80 : 0) | (s.tractor ? 0x40 : 0) | (s.lock ? 0x20 : 0) | (s.armies & 0x1F));
    PutPacket(out, PK_STATUS, b, sizeof b);
}

void PutEntry(Bytes& out, const int counts[4], int openRaces) {
    // Each count has four bits, so 15 is the highest that survives and 16 would arrive as 0.
    uint8_t b[3] = {uint8_t(((counts[0] & 15) << 4) | (counts[1] & 15)),
                    uint8_t(((counts[2] & 15) << 4) | (counts[3] & 15)), uint8_t((openRaces & 15) << 4)};
    PutPacket(out, PK_ENTRY, b, sizeof b);
}

void PutPlayer(Bytes& out, const PlayerRec& p) {
    uint8_t b[MaxBody];
    b[0] = uint8_t(((p.slot & 0x1F) << 3) | (p.shipClass & 7));
    b[1] = uint8_t(p.rank);
    const unsigned words[6] = {p.kills, p.wins, p.losses, p.offense, p.defense, p.di};
    for (int i = 0; i < 6; ++i) {
        // Unlike the bit fields, these 16-bit words go low byte first.
        b[2 + 2 * i] = uint8_t(words[i] & 0xFF);
        b[3 + 2 * i] = uint8_t((words[i] >> 8) & 0xFF);
    }
    // The fixed part takes 14 bytes, leaving 241 for the name. It has no terminator; the packet
    // length marks its end.
    size_t n = std::min(p.name.size(), MaxBody - 14);
    std::copy(p.name.begin(), p.name.begin() + long(n), b + 14);
    PutPacket(out, PK_PLAYERLIST, b, 14 + n);
}

void PutDeadPlayers(Bytes& out, uint32_t slotBits) {
    // Low byte first: bit 9 of slotBits becomes bit 1 of the second byte.
    uint8_t b[3] = {uint8_t(slotBits & 0xFF), uint8_t((slotBits >> 8) & 0xFF), uint8_t((slotBits >> 16) & 0xFF)};
    PutPacket(out, PK_DEADPLAYER, b, sizeof b);
}

}  // namespace elx
