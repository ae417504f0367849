// The relay's packets to the client: a header byte 0xE0 + type, a length
// byte and the body. Multi-bit fields cross byte boundaries high part first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace elx {

using Bytes = std::vector<uint8_t>;

enum PacketType : uint8_t {
    PK_GSHIP = 0, PK_GPLANET_DELTA = 1, PK_GPLANET = 2, PK_SHIP = 3, PK_PLANET = 4,
    PK_TORP = 5, PK_EXP = 6, PK_LINE = 7, PK_MSG = 8, PK_WARNING = 9, PK_BEGIN = 10,
    PK_END = 11, PK_PLAYERLIST = 12, PK_STATUS = 13, PK_ACK = 15, PK_DEAD = 16,
    PK_DEADPLAYER = 17, PK_ENTRY = 18, PK_QUIT = 19, PK_ENEMYTORP = 21,
    PK_FRIENDTORP = 22, PK_PLASMATORP = 23,
};

constexpr size_t MaxBody = 255;

struct GShipRec { int x, y, cloaked, slot, race; };
struct PlanetDeltaRec { int planet, owner, flags; };
struct GPlanetRec { int x, y, flags, owner; };
struct ShipRec { int x, y, phase, cloaked, own, shield, slot, image; };
struct PlanetRec { int x, y, owner, info, planet; };
struct TorpRec { int x, y, plasma, enemy; };
struct ExpRec { int x, y, kind, frame; };
struct LineRec { int x1, y1, x2, y2, race; };
struct StatusRec { int shield, damage, fuel, armyBox, warp, wtemp, etemp, alert, beam, repair, tractor, lock, armies; };
struct PlayerRec { int slot, shipClass, rank; unsigned kills, wins, losses, offense, defense, di; std::string name; };

void PutPacket(Bytes& out, uint8_t type, const uint8_t* body, size_t n);
void PutEmpty(Bytes& out, uint8_t type);
void PutText(Bytes& out, uint8_t type, const std::string& text);

void PutGShips(Bytes& out, const std::vector<GShipRec>& recs);
void PutPlanetDeltas(Bytes& out, const std::vector<PlanetDeltaRec>& recs);
void PutGPlanets(Bytes& out, const std::vector<GPlanetRec>& recs);  // all 40
// One packet per category: records beyond what a body holds are dropped.
void PutShips(Bytes& out, const std::vector<ShipRec>& recs);
void PutPlanets(Bytes& out, const std::vector<PlanetRec>& recs);
void PutExplosions(Bytes& out, const std::vector<ExpRec>& recs);
void PutLines(Bytes& out, const std::vector<LineRec>& recs);
// Torpedo packets accumulate within an update, so these split freely.
void PutTorps(Bytes& out, const std::vector<TorpRec>& recs);
void PutStreamTorps(Bytes& out, uint8_t type, const std::vector<TorpRec>& recs);
void PutStatus(Bytes& out, const StatusRec& s);
void PutEntry(Bytes& out, const int counts[4], int openRaces);
void PutPlayer(Bytes& out, const PlayerRec& p);
void PutDeadPlayers(Bytes& out, uint32_t slotBits);

}  // namespace elx
