#include "protocol/handle.h"

#include <cstdio>

#include "input/entry.h"
#include "input/warning.h"
#include "link/modem.h"
#include "protocol/bitstrm.h"
#include "protocol/data.h"
#include "shell/state.h"
#include "text/debug.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

namespace {

const uint8_t* Body() { return packet + 1; }
int16_t BodyLength() { return packet[0]; }

// The 18-bit position that opens every byte record, high bits first.
int16_t PosX(const uint8_t* r) { return int16_t(r[0] * 2 + (r[1] >> 7)); }
int16_t PosY(const uint8_t* r) { return int16_t((r[1] & 0x7F) * 4 + (r[2] >> 6)); }

// Decodes the whole records of the body in order; a trailing partial record
// is ignored and records beyond the table's capacity are dropped.
template <typename Rec, int16_t Capacity, typename Decode>
void StoreRecords(Rec (&table)[Capacity], int16_t& count, int16_t size, Decode decode) {
    const uint8_t* body = Body();
    for (int16_t off = 0; off + size <= BodyLength(); off += size) {
        Rec rec = decode(body + off);
        if (count < Capacity) table[count++] = rec;
    }
}

void StoreTorp(int16_t x, int16_t y, int16_t enemy, int16_t plasma) {
    if (TacTorpCount < TAC_TORP_MAX) TacTorpTable[TacTorpCount++] = {x, y, enemy, plasma};
}

// Torpedoes of one update accumulate over all torpedo packets.
void BeginTorps() {
    if (updateNotReceived & UPD_TORPS) {
        TacTorpCount = 0;
        updateNotReceived &= ~UPD_TORPS;
    }
}

void BeginCategory(int16_t bit, int16_t& count) {
    updateNotReceived &= ~bit;
    count = 0;
}

// Bit-stream torpedo records: [enemy bit] x(9) y(9), least significant first.
void StoreStreamTorps(bool withEnemyBit, int16_t enemy) {
    BeginTorps();
    _bitstream stream{0, packet};
    int32_t bits = withEnemyBit ? 19 : 18;
    int32_t records = 8 * BodyLength() / bits;
    for (int32_t i = 0; i < records; i++) {
        int16_t e = withEnemyBit ? GetOneBit(&stream) : enemy;
        int16_t x = int16_t(GetNBits(&stream, 9));
        int16_t y = int16_t(GetNBits(&stream, 9));
        StoreTorp(x, y, e, withEnemyBit ? 1 : 0);
    }
}

TacShip DecodeShip(const uint8_t* r) {
    TacShip s{PosX(r), PosY(r), 0, int16_t((r[3] & 1) * 256 + r[4]), int16_t(r[3] >> 3)};
    bool cloaked = r[2] & 4, own = r[2] & 2, shield = r[2] & 1;
    if (cloaked) s.flags = int16_t(8 + ((r[2] >> 3) & 7));
    if (own) {
        me.slot = s.slot;
        s.flags |= 64;
        me.shieldUp = shield;
        me.cloaked = cloaked;
        if (!cloaked) {
            int16_t shipClass = int16_t((s.image % 96) / 16);
            if (shipClass != me.shipClass) GetShipInfo(shipClass);
        }
    }
    if (shield && !cloaked) s.flags |= 32;
    return s;
}

}  // namespace

void HandleGShip() {
    const uint8_t* body = Body();
    for (int16_t off = 0; off + 4 <= BodyLength(); off += 4) {
        const uint8_t* r = body + off;
        int16_t slot = r[2] & 0x1F;
        if (slot >= PLAYER_COUNT) return;
        GalaPlayer& p = GalaPlayerTable[slot];
        p.x = PosX(r);
        p.y = PosY(r);
        p.race = r[3];
        p.status = (r[2] & 0x20) ? 9 : 1;
    }
    RefreshGalacticPlayers();
}

void HandleGPlanetDelta() {
    const uint8_t* body = Body();
    for (int16_t off = 0; off + 2 <= BodyLength(); off += 2) {
        const uint8_t* r = body + off;
        GalaPlanet& p = GalaPlanetTable[(r[0] >> 2) % PLANET_COUNT];
        p.owner = int16_t((r[0] & 3) * 2 + (r[1] >> 7));
        p.flags = r[1] & 0x0F;
        p.dirty = 1;
    }
    RefreshGalacticPlanets();
}

void HandleGplanet() {
    DebugMessage("HandleGPlanet");
    if (BodyLength() / 3 != PLANET_COUNT) {
        WarningCstr("Gplanet recv error!");
        return;
    }
    for (int16_t i = 0; i < PLANET_COUNT; i++) {
        const uint8_t* r = Body() + 3 * i;
        GalaPlanet& p = GalaPlanetTable[i];
        p.x = PosX(r);
        p.y = PosY(r);
        p.owner = r[2] & 7;
        p.flags |= (r[2] >> 3) & 7;
        p.dirty = 1;
    }
    EraseAllPlanets();
    RefreshGalacticPlanets();
}

void HandleBegin() {
    updateNotReceived = UPD_ALL;
    BeginUpdate();
}

void HandleEnd() {
    if (updateNotReceived & UPD_LINES) TacLineCount = 0;
    if (updateNotReceived & UPD_EXPLODS) TacExplodCount = 0;
    if (updateNotReceived & UPD_TORPS) TacTorpCount = 0;
    if (updateNotReceived & UPD_PLANETS) TacPlanetCount = 0;
    if (updateNotReceived & UPD_SHIPS) TacShipCount = 0;
    EndUpdate();
}

void HandleShip() {
    BeginCategory(UPD_SHIPS, TacShipCount);
    StoreRecords(TacShipTable, TacShipCount, 5, DecodeShip);
}

void HandlePlanet() {
    BeginCategory(UPD_PLANETS, TacPlanetCount);
    StoreRecords(TacPlanetTable, TacPlanetCount, 4, [](const uint8_t* r) {
        return TacPlanet{PosX(r), PosY(r), int16_t((r[2] >> 3) & 7), int16_t(r[2] & 7), r[3]};
    });
}

void HandleExp() {
    BeginCategory(UPD_EXPLODS, TacExplodCount);
    StoreRecords(TacExplodTable, TacExplodCount, 3, [](const uint8_t* r) {
        return TacExplod{PosX(r), PosY(r), int16_t((r[2] >> 4) & 3), int16_t(r[2] & 0x0F)};
    });
}

void HandleLine() {
    BeginCategory(UPD_LINES, TacLineCount);
    StoreRecords(TacLineTable, TacLineCount, 5, [](const uint8_t* r) {
        return TacLine{PosX(r), PosY(r), int16_t((r[2] & 0x3F) * 8 + (r[3] >> 5)),
                       int16_t((r[3] & 0x1F) * 16 + (r[4] >> 4)), int16_t(r[4] & 0x0F)};
    });
}

void HandleTorp() {
    BeginTorps();
    StoreRecords(TacTorpTable, TacTorpCount, 3, [](const uint8_t* r) {
        return TacTorp{PosX(r), PosY(r), int16_t(r[2] & 1), int16_t((r[2] >> 1) & 1)};
    });
}

void HandleEnemyTorp() { StoreStreamTorps(false, 1); }
void HandleFriendTorp() { StoreStreamTorps(false, 0); }
void HandlePlasmaTorp() { StoreStreamTorps(true, 0); }

void HandleMsg() { InsertMessage(packet); }
void HandleWarning() { Warning(packet); }

void HandleStatus() {
    const uint8_t* b = Body();
    me.status[STATUS_SHIELD] = b[0] >> 1;
    me.status[STATUS_DAMAGE] = int16_t((b[0] & 1) << 6 | b[1] >> 2);
    me.status[STATUS_FUEL] = int16_t((b[1] & 3) << 5 | b[2] >> 3);
    me.armyBoxNumber = b[2] & 7;
    me.status[STATUS_WARP] = b[3] >> 4;
    me.status[STATUS_WTEMP] = b[3] & 0x0F;
    me.status[STATUS_ETEMP] = b[4] >> 4;
    me.alert = (b[4] >> 2) & 3;
    me.beam = b[4] & 3;
    me.repair = b[5] >> 7;
    me.tractor = (b[5] >> 6) & 1;
    me.lock = (b[5] >> 5) & 1;
    me.armies = b[5] & 0x1F;
    RefreshInfo();
}

static uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void HandlePlayerList() {
    const uint8_t* b = Body();
    int16_t slot = b[0] >> 3;
    if (slot >= PLAYER_COUNT) return;
    char name[17] = {};
    for (int16_t i = 0; i < 16 && 14 + i < BodyLength() && b[14 + i] != 0; i++) name[i] = char(b[14 + i]);
    uint8_t line[1 + 80];
    int len = std::snprintf(reinterpret_cast<char*>(line + 1), sizeof line - 1, "%c%c %s %s %-16.16s %6.2f %5u %5u",
                            RaceLetter(GalaPlayerTable[slot].race), ShipIdLetter(slot), ShipClassName(b[0] & 7),
                            RankName(b[1]), name, Word(b + 2) / 100.0, unsigned(Word(b + 4)), unsigned(Word(b + 6)));
    line[0] = uint8_t(len < int(sizeof line - 1) ? len : int(sizeof line - 2));
    InsertPlayer(slot, line);
}

void HandleDeadPlayer() {
    const uint8_t* b = Body();
    for (int16_t i = 0; i < PLAYER_COUNT; i++) {
        if (!((b[i / 8] >> (i % 8)) & 1)) continue;
        RemovePlayer(i);
        GalaPlayerTable[i].status = 0;
        RefreshGalacticPlayers();
    }
}

void HandleAck() { SetState(ST_PLAY); }
void HandleDead() { SetState(ST_DEAD); }

// The state switch first: entering from the terminal starts the entry
// window afresh, which would wipe the counts of the very first packet.
void HandleEntry() {
    if (GetState() != ST_ENTER) SetState(ST_ENTER);
    const uint8_t* b = Body();
    game.raceCount[0] = b[0] >> 4;
    game.raceCount[1] = b[0] & 0x0F;
    game.raceCount[2] = b[1] >> 4;
    game.raceCount[3] = b[1] & 0x0F;
    game.openRaces = b[2] >> 4;
    RefreshEntry();
}

void HandleQuit() {
    if (++QuitCount > 3) {
        QuitCount = 0;
        SetState(ST_COMM);
    }
}
