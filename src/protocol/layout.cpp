/*
 * Describes each packet as data and provides the routines that extract, store and measure fields
 * from those descriptions. A caller picks a layout by relay type or client code, asks RecordCount
 * how many records the body holds, and reads each field with FieldValue or RecordField. Byte
 * records number their bits from the most significant end, while stream records are read through
 * the bit stream, least significant bit first. BodyFits is a separate, stricter length test that
 * the readers do not call themselves.
 */
#include "protocol/layout.h"

#include <iterator>

#include "protocol/bitstrm.h"

using namespace wire;

namespace {

// N is deduced from the array, so the field count cannot drift from the list. Only a pointer is
// kept, so the array must outlive the layout; the ones below have static storage.
template <size_t N>
constexpr PacketLayout Layout(const char* name, BodyForm body, uint8_t size, const PacketField (&fields)[N],
                              uint8_t count = 0) {
    return PacketLayout{name, body, size, count, fields, uint8_t(N)};
}
// For bodies without named fields. A size can still be given, as for deadPlayers, so that the
// length can be checked.
constexpr PacketLayout Bare(const char* name, BodyForm body, uint8_t size = 0) {
    return PacketLayout{name, body, size, 0, nullptr, 0};
}

constexpr PacketField GShipFields[] = {PosX, PosY, GShipCloaked, GShipSlot, GShipRace};
constexpr PacketField DeltaFields[] = {DeltaPlanet, DeltaOwner, DeltaFlags};
constexpr PacketField GplanetFields[] = {PosX, PosY, GplanetFlags, GplanetOwner};
constexpr PacketField ShipFields[] = {PosX, PosY, ShipCloakPhase, ShipCloaked, ShipOwn, ShipShield, ShipSlot, ShipImage};
constexpr PacketField PlanetFields[] = {PosX, PosY, PlanetOwner, PlanetInfo, PlanetNumber};
constexpr PacketField TorpFields[] = {PosX, PosY, TorpPlasma, TorpEnemy};
constexpr PacketField ExpFields[] = {PosX, PosY, ExpKind, ExpFrame};
constexpr PacketField LineFields[] = {PosX, PosY, LineX2, LineY2, LineRace};
constexpr PacketField StreamFields[] = {StreamX, StreamY};
constexpr PacketField PlasmaFields[] = {PlasmaEnemy, PlasmaX, PlasmaY};
constexpr PacketField ListFields[] = {ListSlot, ListClass, ListRank, ListKills, ListWins, ListLosses,
                                      ListOffense, ListDefense, ListDi};
constexpr PacketField StatusFields[] = {StatusShield, StatusDamage, StatusFuel, StatusArmyBox, StatusWarp,
                                        StatusWeaponTemp, StatusEngineTemp, StatusAlert, StatusBeam,
                                        StatusRepair, StatusTractor, StatusLock, StatusArmies};
constexpr PacketField EntryFields[] = {EntryFed, EntryRom, EntryKli, EntryOri, EntryOpen};

constexpr PacketLayout Dropped = Bare("unknown", BodyForm::Dropped);

// The position in this table is the packet type, so entries must not be reordered or removed.
// Unassigned types hold Dropped to keep the later ones in place, and all 32 are filled because
// RelayLayout can return any of them.
const PacketLayout RelayLayouts[32] = {
    Layout("gship", BodyForm::Records, 4, GShipFields),
    Layout("gplanetDelta", BodyForm::Records, 2, DeltaFields),
    Layout("gplanet", BodyForm::Records, 3, GplanetFields, 40),
    Layout("ship", BodyForm::Records, 5, ShipFields),
    Layout("planet", BodyForm::Records, 4, PlanetFields),
    Layout("torp", BodyForm::Records, 3, TorpFields),
    Layout("explosion", BodyForm::Records, 3, ExpFields),
    Layout("line", BodyForm::Records, 5, LineFields),
    Bare("message", BodyForm::Text),
    Bare("warning", BodyForm::Text),
    Bare("begin", BodyForm::Unused),
    Bare("end", BodyForm::Unused),
    Layout("playerList", BodyForm::FixedName, ListNameAt, ListFields),
    Layout("status", BodyForm::Fixed, 6, StatusFields),
    Dropped,
    Bare("ack", BodyForm::Unused),
    Bare("dead", BodyForm::Unused),
    Bare("deadPlayers", BodyForm::Fixed, DeadSetBytes),
    Layout("entry", BodyForm::Fixed, 3, EntryFields),
    Bare("quit", BodyForm::Unused),
    Dropped,
    Layout("enemyTorps", BodyForm::Stream, 18, StreamFields),
    Layout("friendTorps", BodyForm::Stream, 18, StreamFields),
    Layout("plasmaTorps", BodyForm::Stream, 19, PlasmaFields),
    Dropped, Dropped, Dropped, Dropped, Dropped, Dropped, Dropped, Dropped,
};

// Client fields start at bit 8 because bits 0..7 are the code byte.
constexpr PacketField OutEntryFields[] = {OutRace, OutShip};
constexpr PacketField OutKeyXYFields[] = {OutKeyXYKey, OutKeyXYWindow, OutKeyXYX, OutKeyXYY};
constexpr PacketField OutMessageFields[] = {OutAddress};
constexpr PacketField OutKeyFields[] = {OutKeyWindow, OutKey};
constexpr PacketField OutValueFields[] = {OutValue};

template <size_t N>
constexpr ClientLayout Client(uint8_t code, const char* name, uint8_t length, const PacketField (&fields)[N]) {
    return ClientLayout{code, name, length, fields, uint8_t(N)};
}

// The codes have gaps, so this table is searched by code, not indexed. Each length includes the
// code byte: the keyXY fields end at bit 35, which takes 5 bytes.
const ClientLayout ClientLayouts[] = {
    Client(0x00, "entry", 2, OutEntryFields),
    Client(0x01, "keyXY", 5, OutKeyXYFields),
    Client(0x02, "message", 0, OutMessageFields),
    ClientLayout{0x03, "abort", 18, nullptr, 0},
    Client(0x05, "key", 2, OutKeyFields),
    Client(0x06, "udp", 2, OutValueFields),
    Client(0x07, "updateRate", 2, OutValueFields),
    Client(0x08, "playerList", 2, OutValueFields),
    ClientLayout{0x09, "resetStats", 1, nullptr, 0},
    Client(0x0E, "messageFilter", 2, OutValueFields),
    Client(0x0F, "warnings", 2, OutValueFields),
};

}  // namespace

// The mask keeps the index within the table whatever the upper three bits hold: 0x43 selects type
// 3.
const PacketLayout& RelayLayout(uint8_t type) { return RelayLayouts[type & 31]; }

const ClientLayout* ClientLayoutOf(uint8_t code) {
    for (const ClientLayout& l : ClientLayouts)
        if (l.code == code) return &l;
    return nullptr;
}

// Gathers every byte the field touches, shifts out the bits below it and masks off those above.
// For PosY (bit 9, width 9) with bytes 1 and 2 equal to 0xAA and 0xC0, `below` is 6: 0xAAC0 >> 6
// is 683, and the nine-bit mask leaves 171, dropping the last bit of x. Widths must stay under 32
// for the mask shift to be defined.
uint32_t FieldValue(const uint8_t* record, const PacketField& f) {
    const uint8_t* at = record + f.bit / 8;
    if (f.form == FieldForm::Word) return uint32_t(at[0] | at[1] << 8);
    int last = (f.bit + f.width - 1) / 8;
    uint64_t gathered = 0;
    for (const uint8_t* p = at; p <= record + last; ++p) gathered = gathered << 8 | *p;
    int below = 7 - (f.bit + f.width - 1) % 8;
    return uint32_t(gathered >> below) & ((1u << f.width) - 1);
}

// Writes the value's highest bit first and clears bits as well as setting them, so the record need
// not be zeroed beforehand and neighbouring fields survive. Value 5 in OutRace makes the top three
// bits of byte 1 101.
void PutField(uint8_t* record, const PacketField& f, uint32_t value) {
    for (int i = 0; i < f.width; ++i) {
        int bit = f.bit + i;
        uint8_t mask = uint8_t(0x80 >> (bit % 8));
        if ((value >> (f.width - 1 - i)) & 1) record[bit / 8] |= mask;
        else record[bit / 8] &= uint8_t(~mask);
    }
}

uint32_t RecordField(const uint8_t* packet, const PacketLayout& layout, int index, const PacketField& f) {
    if (f.form != FieldForm::Stream) return FieldValue(packet + 1 + index * layout.size, f);
    // Positions count bits from the first data byte, and records are packed without alignment: x
    // of plasma record 2 starts at 2 * 19 + 1 = 39.
    _bitstream stream{index * layout.size + f.bit, const_cast<uint8_t*>(packet)};
    return GetNBits(&stream, f.width);
}

int RecordCount(const PacketLayout& layout, int length) {
    switch (layout.body) {
    case BodyForm::Records: return length / layout.size;
    // Multiplied before dividing, since the size is in bits: 10 bytes hold 80 / 19 = 4 plasma
    // records, and the 4 spare bits are ignored.
    case BodyForm::Stream: return 8 * length / layout.size;
    case BodyForm::Fixed:
    case BodyForm::FixedName: return length >= layout.size ? 1 : 0;
    // The remaining forms can have size 0, so they must not reach a division.
    default: return 0;
    }
}

bool BodyFits(const PacketLayout& layout, int length) {
    switch (layout.body) {
    case BodyForm::Records:
        // A 121-byte gplanet body fails here although RecordCount still finds 40 records in it. An
        // empty body passes when no count is set.
        return length % layout.size == 0 && (layout.count == 0 || length / layout.size == layout.count);
    case BodyForm::Fixed: return length == layout.size;
    case BodyForm::FixedName: return length >= layout.size;
    // Stream bodies pass at any length, because their records rarely end on a byte boundary.
    default: return true;
    }
}
