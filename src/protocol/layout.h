// The wire layout of every relay packet and every client packet: field
// names and bit positions. The handlers and senders read and write their
// fields through it, and the recording dump decodes with it.
#pragma once
#include <cstdint>

// Where a field sits in its record. Bits: counted from the most significant
// bit of the record's first byte, high bits first, across byte boundaries.
// Stream: counted from the record's first bit in the bit stream, least
// significant bit first. Word: a little-endian 16-bit number at byte bit / 8.
enum class FieldForm : uint8_t { Bits, Stream, Word };

struct PacketField {
    const char* name;
    uint16_t bit;
    uint8_t width;
    FieldForm form = FieldForm::Bits;
};

enum class BodyForm : uint8_t {
    Unused,     // the body is not read
    Records,    // byte records of `size` bytes, in order
    Stream,     // bit-stream records of `size` bits
    Fixed,      // one record of exactly `size` bytes
    FixedName,  // one record of `size` bytes, then a name to the end of the body
    Text,       // the whole body is text
    Dropped,    // no handler: received and dropped
};

struct PacketLayout {
    const char* name;
    BodyForm body;
    uint8_t size;   // bytes of a record, bits of a stream record
    uint8_t count;  // Records: the number of records the packet must hold, 0 any
    const PacketField* fields;
    uint8_t fieldCount;
};

// Client packets start with their code; fields count from the code byte.
// A length of 0 means text after the fields, up to the end byte 0x04.
struct ClientLayout {
    uint8_t code;
    const char* name;
    uint8_t length;
    const PacketField* fields;
    uint8_t fieldCount;
};
constexpr uint8_t ClientTextEnd = 0x04;

namespace wire {

// The position that opens every byte record of the relay.
inline constexpr PacketField PosX{"x", 0, 9};
inline constexpr PacketField PosY{"y", 9, 9};

inline constexpr PacketField GShipCloaked{"cloaked", 18, 1};
inline constexpr PacketField GShipSlot{"slot", 19, 5};
inline constexpr PacketField GShipRace{"race", 24, 8};

inline constexpr PacketField DeltaPlanet{"planet", 0, 6};
inline constexpr PacketField DeltaOwner{"owner", 6, 3};
inline constexpr PacketField DeltaFlags{"flags", 12, 4};

inline constexpr PacketField GplanetFlags{"flags", 18, 3};
inline constexpr PacketField GplanetOwner{"owner", 21, 3};

inline constexpr PacketField ShipCloakPhase{"cloakPhase", 18, 3};
inline constexpr PacketField ShipCloaked{"cloaked", 21, 1};
inline constexpr PacketField ShipOwn{"own", 22, 1};
inline constexpr PacketField ShipShield{"shield", 23, 1};
inline constexpr PacketField ShipSlot{"slot", 24, 5};
inline constexpr PacketField ShipImage{"image", 31, 9};

inline constexpr PacketField PlanetOwner{"owner", 18, 3};
inline constexpr PacketField PlanetInfo{"info", 21, 3};
inline constexpr PacketField PlanetNumber{"planet", 24, 8};

inline constexpr PacketField TorpPlasma{"plasma", 22, 1};
inline constexpr PacketField TorpEnemy{"enemy", 23, 1};

inline constexpr PacketField ExpKind{"kind", 18, 2};
inline constexpr PacketField ExpFrame{"frame", 20, 4};

inline constexpr PacketField LineX2{"x2", 18, 9};
inline constexpr PacketField LineY2{"y2", 27, 9};
inline constexpr PacketField LineRace{"race", 36, 4};

inline constexpr PacketField StreamX{"x", 0, 9, FieldForm::Stream};
inline constexpr PacketField StreamY{"y", 9, 9, FieldForm::Stream};
inline constexpr PacketField PlasmaEnemy{"enemy", 0, 1, FieldForm::Stream};
inline constexpr PacketField PlasmaX{"x", 1, 9, FieldForm::Stream};
inline constexpr PacketField PlasmaY{"y", 10, 9, FieldForm::Stream};

inline constexpr PacketField ListSlot{"slot", 0, 5};
inline constexpr PacketField ListClass{"class", 5, 3};
inline constexpr PacketField ListRank{"rank", 8, 8};
inline constexpr PacketField ListKills{"kills", 16, 16, FieldForm::Word};
inline constexpr PacketField ListWins{"wins", 32, 16, FieldForm::Word};
inline constexpr PacketField ListLosses{"losses", 48, 16, FieldForm::Word};
inline constexpr PacketField ListOffense{"offense", 64, 16, FieldForm::Word};
inline constexpr PacketField ListDefense{"defense", 80, 16, FieldForm::Word};
inline constexpr PacketField ListDi{"di", 96, 16, FieldForm::Word};
constexpr uint8_t ListNameAt = 14;

inline constexpr PacketField StatusShield{"shield", 0, 7};
inline constexpr PacketField StatusDamage{"damage", 7, 7};
inline constexpr PacketField StatusFuel{"fuel", 14, 7};
inline constexpr PacketField StatusArmyBox{"armyBox", 21, 3};
inline constexpr PacketField StatusWarp{"warp", 24, 4};
inline constexpr PacketField StatusWeaponTemp{"weaponTemp", 28, 4};
inline constexpr PacketField StatusEngineTemp{"engineTemp", 32, 4};
inline constexpr PacketField StatusAlert{"alert", 36, 2};
inline constexpr PacketField StatusBeam{"beam", 38, 2};
inline constexpr PacketField StatusRepair{"repair", 40, 1};
inline constexpr PacketField StatusTractor{"tractor", 41, 1};
inline constexpr PacketField StatusLock{"lock", 42, 1};
inline constexpr PacketField StatusArmies{"armies", 43, 5};

inline constexpr PacketField EntryFed{"fed", 0, 4};
inline constexpr PacketField EntryRom{"rom", 4, 4};
inline constexpr PacketField EntryKli{"kli", 8, 4};
inline constexpr PacketField EntryOri{"ori", 12, 4};
inline constexpr PacketField EntryOpen{"openRaces", 16, 4};

// Dead players: a bit set of slots, least significant bit first.
inline constexpr uint8_t DeadSetBytes = 3;

// Client packets.
inline constexpr PacketField OutRace{"race", 8, 3};
inline constexpr PacketField OutShip{"ship", 11, 5};
inline constexpr PacketField OutKeyXYKey{"key", 8, 8};
inline constexpr PacketField OutKeyXYWindow{"window", 16, 1};
inline constexpr PacketField OutKeyXYX{"x", 17, 9};
inline constexpr PacketField OutKeyXYY{"y", 26, 9};
inline constexpr PacketField OutAddress{"address", 8, 8};
inline constexpr PacketField OutKeyWindow{"window", 8, 1};
inline constexpr PacketField OutKey{"key", 9, 7};
inline constexpr PacketField OutValue{"value", 8, 8};

}  // namespace wire

// The layout of relay packet type 0..31 (the low five bits of its header).
const PacketLayout& RelayLayout(uint8_t type);
// The layout of a client packet code; null for a byte that starts none.
const ClientLayout* ClientLayoutOf(uint8_t code);

// A field of the byte record that starts at `record` (Bits and Word forms).
uint32_t FieldValue(const uint8_t* record, const PacketField& field);
// Writes a Bits field into the record at `record`; bits outside the width are dropped.
void PutField(uint8_t* record, const PacketField& field, uint32_t value);
// A field of record `index` of a relay packet held as `packet` holds one:
// the length byte, the body, and room for one byte more.
uint32_t RecordField(const uint8_t* packet, const PacketLayout& layout, int index, const PacketField& field);
// Whole records in a body of `length` bytes.
int RecordCount(const PacketLayout& layout, int length);
// False when the body's length does not fit the layout (a partial record,
// the wrong number of records, a short fixed body).
bool BodyFits(const PacketLayout& layout, int length);
