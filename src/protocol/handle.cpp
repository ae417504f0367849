/*
 * Turns the packet held in `packet` into updates of the shared game tables, then tells the
 * affected view, window or shell state. Tactical data arrives as a bracketed update: HandleBegin
 * marks every category as outstanding, the category handlers clear their marks and fill their
 * tables, and HandleEnd empties whatever is still marked. Galactic, status and entry packets stand
 * alone and refresh their display themselves. Fields are read through the wire layouts, so
 * positions and widths are not repeated here.
 */
#include "protocol/handle.h"

#include <cstdio>

#include "input/entry.h"
#include "input/warning.h"
#include "link/modem.h"
#include "protocol/bitstrm.h"
#include "protocol/data.h"
#include "protocol/layout.h"
#include "shell/state.h"
#include "text/debug.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

using namespace wire;

namespace {

const uint8_t* Body() { return packet + 1; }
int16_t BodyLength() { return packet[0]; }

// Narrows to signed 16 bits, so a Word field above 32767 would turn negative; HandlePlayerList
// reads its Word fields with FieldValue for that reason.
int16_t Get(const uint8_t* record, const PacketField& field) { return int16_t(FieldValue(record, field)); }

// Decodes the whole records of the body in order; a trailing partial record
// is ignored and records beyond the table's capacity are dropped.
template <typename Rec, int16_t Capacity, typename Decode>
void StoreRecords(Rec (&table)[Capacity], int16_t& count, uint8_t type, Decode decode) {
    const PacketLayout& layout = RelayLayout(type);
    for (int i = 0; i < RecordCount(layout, BodyLength()); i++) {
        // Decoding happens before the capacity test, so the side effects of DecodeShip on `me`
        // also occur for a ship that no longer fits. Records are appended at `count`, which the
        // caller must have reset.
        Rec rec = decode(Body() + i * layout.size);
        if (count < Capacity) table[count++] = rec;
    }
}

void StoreTorp(int16_t x, int16_t y, int16_t enemy, int16_t plasma) {
    if (TacTorpCount < TAC_TORP_MAX) TacTorpTable[TacTorpCount++] = {x, y, enemy, plasma};
}

// Torpedoes of one update accumulate over all torpedo packets.
void BeginTorps() {
    // The mark doubles as a "first torpedo packet" flag. Types 5, 21, 22 and 23 share one table:
    // the first to arrive after HandleBegin empties it, and later ones append.
    if (updateNotReceived & UPD_TORPS) {
        TacTorpCount = 0;
        updateNotReceived &= ~UPD_TORPS;
    }
}

// Unlike BeginTorps, this empties the table on every call, so a second packet of the same category
// replaces the first. An empty body leaves the category empty.
void BeginCategory(int16_t bit, int16_t& count) {
    updateNotReceived &= ~bit;
    count = 0;
}

// Bit-stream torpedo records of the enemy (21), friendly (22) or plasma (23) kind.
void StoreStreamTorps(uint8_t type) {
    BeginTorps();
    const PacketLayout& layout = RelayLayout(type);
    const bool plasma = type == 23;
    for (int i = 0; i < RecordCount(layout, BodyLength()); i++) {
        // RecordField gets the whole packet, not Body(), because a bit stream expects the length
        // byte at buffer[0].
        auto field = [&](const PacketField& f) { return int16_t(RecordField(packet, layout, i, f)); };
        // Plasma records carry their own enemy bit; for the other two kinds the packet type alone
        // decides it.
        if (plasma) StoreTorp(field(PlasmaX), field(PlasmaY), field(PlasmaEnemy), 1);
        else StoreTorp(field(StreamX), field(StreamY), type == 21 ? 1 : 0, 0);
    }
}

// Besides building the table entry, the player's own ship record updates `me`, which makes this
// the source of me.slot, me.shieldUp and me.cloaked.
TacShip DecodeShip(const uint8_t* r) {
    TacShip s{Get(r, PosX), Get(r, PosY), 0, Get(r, ShipImage), Get(r, ShipSlot)};
    bool cloaked = Get(r, ShipCloaked), own = Get(r, ShipOwn), shield = Get(r, ShipShield);
    // The phase is 0..7 and fits below the cloaked bit: phase 5 gives 13, and the own-ship bit
    // then makes it 77.
    if (cloaked) s.flags = int16_t(8 + Get(r, ShipCloakPhase));
    if (own) {
        me.slot = s.slot;
        s.flags |= 64;
        me.shieldUp = shield;
        me.cloaked = cloaked;
        if (!cloaked) {
            // Removes race and heading from the image number: 245 is 2 * 96 + 3 * 16 + 5, so 245 %
            // 96 = 53 and 53 / 16 = 3, class "BB". GetShipInfo is called only when this differs
            // from the known class.
            int16_t shipClass = int16_t((s.image % 96) / 16);
            if (shipClass != me.shipClass) GetShipInfo(shipClass);
        }
    }
    // A cloaked ship never gets the shield bit here, although me.shieldUp above keeps the value as
    // received.
    if (shield && !cloaked) s.flags |= 32;
    return s;
}

}  // namespace

void HandleGShip() {
    const PacketLayout& layout = RelayLayout(0);
    for (int i = 0; i < RecordCount(layout, BodyLength()); i++) {
        const uint8_t* r = Body() + i * layout.size;
        int16_t slot = Get(r, GShipSlot);
        // The field is five bits wide and can reach 31, beyond the 20 table entries, so it is
        // tested before it is used as an index.
        if (slot >= PLAYER_COUNT) return;
        GalaPlayer& p = GalaPlayerTable[slot];
        p.x = Get(r, PosX);
        p.y = Get(r, PosY);
        p.race = Get(r, GShipRace);
        // 9 is drawn (bit 0) plus cloaked (bit 3).
        p.status = Get(r, GShipCloaked) ? 9 : 1;
    }
    RefreshGalacticPlayers();
}

void HandleGPlanetDelta() {
    const PacketLayout& layout = RelayLayout(1);
    for (int i = 0; i < RecordCount(layout, BodyLength()); i++) {
        const uint8_t* r = Body() + i * layout.size;
        // Six bits can give 0..63; the remainder keeps the index inside the table, so 45 lands on
        // planet 5.
        GalaPlanet& p = GalaPlanetTable[Get(r, DeltaPlanet) % PLANET_COUNT];
        p.owner = Get(r, DeltaOwner);
        p.flags = Get(r, DeltaFlags);
        p.dirty = 1;
    }
    RefreshGalacticPlanets();
}

void HandleGplanet() {
    DebugMessage("HandleGPlanet");
    const PacketLayout& layout = RelayLayout(2);
    // These records carry no planet number: the position in the packet is the planet index. The
    // count must therefore be exactly 40, and otherwise nothing is changed.
    if (RecordCount(layout, BodyLength()) != PLANET_COUNT) {
        WarningCstr("Gplanet recv error!");
        return;
    }
    for (int16_t i = 0; i < PLANET_COUNT; i++) {
        const uint8_t* r = Body() + i * layout.size;
        GalaPlanet& p = GalaPlanetTable[i];
        p.x = Get(r, PosX);
        p.y = Get(r, PosY);
        p.owner = Get(r, GplanetOwner);
        // Only three flag bits are sent here, so they are merged; assigning them would lose bit 3,
        // which the four-bit delta record can set.
        p.flags |= Get(r, GplanetFlags);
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
    // A category still marked had no packet in this update. Its count is zeroed before EndUpdate,
    // or the objects of the previous update would remain in the table.
    if (updateNotReceived & UPD_LINES) TacLineCount = 0;
    if (updateNotReceived & UPD_EXPLODS) TacExplodCount = 0;
    if (updateNotReceived & UPD_TORPS) TacTorpCount = 0;
    if (updateNotReceived & UPD_PLANETS) TacPlanetCount = 0;
    if (updateNotReceived & UPD_SHIPS) TacShipCount = 0;
    EndUpdate();
}

void HandleShip() {
    BeginCategory(UPD_SHIPS, TacShipCount);
    StoreRecords(TacShipTable, TacShipCount, 3, DecodeShip);
}

void HandlePlanet() {
    BeginCategory(UPD_PLANETS, TacPlanetCount);
    StoreRecords(TacPlanetTable, TacPlanetCount, 4, [](const uint8_t* r) {
        return TacPlanet{Get(r, PosX), Get(r, PosY), Get(r, PlanetOwner), Get(r, PlanetInfo), Get(r, PlanetNumber)};
    });
}

void HandleExp() {
    BeginCategory(UPD_EXPLODS, TacExplodCount);
    StoreRecords(TacExplodTable, TacExplodCount, 6, [](const uint8_t* r) {
        return TacExplod{Get(r, PosX), Get(r, PosY), Get(r, ExpKind), Get(r, ExpFrame)};
    });
}

void HandleLine() {
    BeginCategory(UPD_LINES, TacLineCount);
    StoreRecords(TacLineTable, TacLineCount, 7, [](const uint8_t* r) {
        return TacLine{Get(r, PosX), Get(r, PosY), Get(r, LineX2), Get(r, LineY2), Get(r, LineRace)};
    });
}

void HandleTorp() {
    BeginTorps();
    StoreRecords(TacTorpTable, TacTorpCount, 5, [](const uint8_t* r) {
        return TacTorp{Get(r, PosX), Get(r, PosY), Get(r, TorpEnemy), Get(r, TorpPlasma)};
    });
}

void HandleEnemyTorp() { StoreStreamTorps(21); }
void HandleFriendTorp() { StoreStreamTorps(22); }
void HandlePlasmaTorp() { StoreStreamTorps(23); }

void HandleMsg() { InsertMessage(packet); }
void HandleWarning() { Warning(packet); }

void HandleStatus() {
    const uint8_t* b = Body();
    me.status[STATUS_SHIELD] = Get(b, StatusShield);
    me.status[STATUS_DAMAGE] = Get(b, StatusDamage);
    me.status[STATUS_FUEL] = Get(b, StatusFuel);
    me.armyBoxNumber = Get(b, StatusArmyBox);
    me.status[STATUS_WARP] = Get(b, StatusWarp);
    me.status[STATUS_WTEMP] = Get(b, StatusWeaponTemp);
    me.status[STATUS_ETEMP] = Get(b, StatusEngineTemp);
    me.alert = Get(b, StatusAlert);
    me.beam = Get(b, StatusBeam);
    me.repair = Get(b, StatusRepair);
    me.tractor = Get(b, StatusTractor);
    me.lock = Get(b, StatusLock);
    me.armies = Get(b, StatusArmies);
    RefreshInfo();
}

void HandlePlayerList() {
    const uint8_t* b = Body();
    int16_t slot = Get(b, ListSlot);
    if (slot >= PLAYER_COUNT) return;
    // One byte longer than the 16 characters copied, so the zero terminator survives a full-length
    // name. The copy stops early at a zero byte or at the end of the body.
    char name[17] = {};
    for (int16_t i = 0; i < 16 && ListNameAt + i < BodyLength() && b[ListNameAt + i] != 0; i++)
        name[i] = char(b[ListNameAt + i]);
    uint8_t line[1 + 80];
    // The packet has no race field, so the race comes from the galactic table. Kills are sent in
    // hundredths: 1234 prints as 12.34.
    int len = std::snprintf(reinterpret_cast<char*>(line + 1), sizeof line - 1, "%c%c %s %s %-16.16s %6.2f %5u %5u",
                            RaceLetter(GalaPlayerTable[slot].race), ShipIdLetter(slot), ShipClassName(Get(b, ListClass)),
                            RankName(Get(b, ListRank)), name, FieldValue(b, ListKills) / 100.0,
                            FieldValue(b, ListWins), FieldValue(b, ListLosses));
    // snprintf returns the length it wanted, not what it wrote, so the length byte is capped at
    // 79, the most text that fits beside the terminator.
    line[0] = uint8_t(len < int(sizeof line - 1) ? len : int(sizeof line - 2));
    InsertPlayer(slot, line);
}

void HandleDeadPlayer() {
    const uint8_t* b = Body();
    for (int16_t i = 0; i < PLAYER_COUNT; i++) {
        // Slot 10 is bit 2 of byte 1. The three bytes hold 24 bits, of which the first 20 are
        // examined.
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
    game.raceCount[0] = Get(b, EntryFed);
    game.raceCount[1] = Get(b, EntryRom);
    game.raceCount[2] = Get(b, EntryKli);
    game.raceCount[3] = Get(b, EntryOri);
    game.openRaces = Get(b, EntryOpen);
    RefreshEntry();
}

void HandleQuit() {
    // The first three quit packets are only counted; the fourth clears the counter and changes the
    // state.
    if (++QuitCount > 3) {
        QuitCount = 0;
        SetState(ST_COMM);
    }
}
