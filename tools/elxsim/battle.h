// The practice battle: 40 planets, computer-flown ships of every race and
// class, and the players' ships, stepped ten times a second.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace elx {

constexpr int GalaxySize = 100000;  // world units across
constexpr int TacScale = 40;        // world units per tactical pixel
constexpr int TacSize = 375;
constexpr int GalSize = 251;
constexpr int SlotCount = 20;
constexpr int PlanetCount = 40;
constexpr int TickMs = 100;
constexpr int Independent = 4;
constexpr uint32_t AllSlots = (1u << SlotCount) - 1;

enum MsgKind { KIND_ALL = 1, KIND_TEAM = 2, KIND_SELF = 4, KIND_KILL = 8 };

struct Planet {
    int x, y;
    int owner;
    int armies;
    bool repair, fuel, agri;
};

struct Ship {
    bool present = false;   // in the game (shown in the player list)
    bool alive = false;     // flying
    bool bot = true;
    int race = 0, cls = 0;
    double x = 0, y = 0;
    int dir = 0, wantDir = 0;     // 0..255, 0 north, clockwise
    int speed = 0, wantSpeed = 0;
    int shield = 0, damage = 0, fuel = 0, wtemp = 0, etemp = 0;
    bool shieldUp = false, cloaked = false, repairing = false;
    int cloakPhase = 0;
    int orbit = -1;               // planet orbited
    int orbitAngle = 0;
    int lockShip = -1, lockPlanet = -1;
    int tractor = -1;             // slot held by tractor or pressor
    bool pressor = false;
    int armies = 0;
    int beam = 2;                 // 0 beaming up, 1 down, 2 idle
    int beamTimer = 0;
    int torpCool = 0, phaserCool = 0, plasmaCool = 0;
    unsigned kills = 0, wins = 0, losses = 0;  // kills in hundredths
    int lastHitBy = -1;
    std::string name;
    int war = 15;                 // races a player is at war with
    int respawn = 0;              // ticks until a dead bot flies again
    int awayTicks = 0;            // ticks until a bot that left comes back
    int aiTarget = -1, aiTimer = 0;
    bool refitPending = false;
};

struct Torp {
    int owner;                    // slot
    int race;
    double x, y;
    int dir, speed, life, damage;
    bool plasma;
};

struct Explosion { int x, y, kind, frame, last; };

struct Beam { int x1, y1, x2, y2, race, ticks; };

struct Note {
    bool warning;                 // to the warning line, else a message
    int kind;                     // MsgKind of a message
    std::string text;
    uint32_t to;                  // the slots it concerns
};

// What happened since the last TakeChanges; each player's relay picks its share.
struct Changes {
    std::vector<Note> notes;
    uint64_t planets = 0;
    uint32_t left = 0;            // slots that left the game
    uint32_t players = 0;         // slots whose player-list line changed
    uint32_t refresh = 0;         // slots that want the whole galaxy again
};

class Battle {
public:
    explicit Battle(uint32_t seed, int bots);

    // A player's ship in `slot`, or in a free one when it is -1 (a bot
    // makes room when none is free). The slot, or -1 when the race is not open.
    int Join(int slot, int race, int cls, const std::string& name);
    void Leave(int slot);
    // Computer-flown ships come and go, one a step, until there are n of them.
    void SetBots(int n);
    void Step();

    // Game keys, with the pointer in the window's pixels when `aimed`.
    void Key(int slot, uint8_t key, bool aimed, int window, int px, int py);
    void PlayerMessage(int slot, uint8_t address, const std::string& text);
    void ResetStats(int slot);
    void KillPlayer(int slot);

    int RaceCount(int race) const;
    int OpenRaces() const;
    int Players() const;
    const std::vector<Ship>& Ships() const { return ships_; }
    const std::vector<Planet>& Planets() const { return planets_; }
    const std::vector<Torp>& Torps() const { return torps_; }
    const std::vector<Explosion>& Explosions() const { return explosions_; }
    const std::vector<Beam>& Beams() const { return beams_; }

    Changes TakeChanges();

    // World to the viewer's window pixels; false when off its tactical view.
    bool ToTactical(int viewer, double wx, double wy, int& px, int& py) const;
    static int ToGalactic(double w);

    int Alert(int slot) const;

private:
    void SpawnBot(int slot);
    void BringInBot(int slot);
    void KeepBots();
    int ClaimSlot();
    void Vacate(int slot);
    void Dismiss(int slot);
    bool Human(int slot) const;
    uint32_t RaceSlots(int race) const;
    void PlaceAtHome(Ship& s);
    void StepShip(int slot);
    void StepBot(int slot);
    void StepTorps();
    void StepPlanets();
    void Hit(int victim, int attacker, int amount);
    void Explode(int slot);
    bool FireTorp(int slot, int dir, bool plasma);
    bool FirePhaser(int slot, int dir);
    void Orbit(int slot);
    void Bomb(int slot);
    void SetBeam(int slot, int beam);
    void Refit(int slot, uint8_t classKey);
    void Detonate(int slot, bool own);
    void Tractor(int slot, double wx, double wy, bool pressor);
    void Lock(int slot, double wx, double wy);
    void Info(int slot, double wx, double wy, bool toMessages);
    void Warn(int slot, const std::string& text);
    void Tell(int kind, uint32_t to, const std::string& text);
    std::string Label(int slot) const;
    int NearestShip(double wx, double wy, int exceptRace, double maxDist, int exceptSlot) const;
    int NearestPlanet(double wx, double wy, double maxDist) const;
    bool Hostile(int a, int b) const;
    int Rand(int n);

    std::mt19937 rng_;
    std::vector<Ship> ships_;
    std::vector<Planet> planets_;
    std::vector<Torp> torps_;
    std::vector<Explosion> explosions_;
    std::vector<Beam> beams_;
    std::vector<Note> notes_;
    int botCount_;                // bots at the start, in slots 1..
    int botTarget_;
    int nextCombo_ = 0;
    uint64_t changedPlanets_ = 0;
    uint32_t leftSlots_ = 0;
    uint32_t changedPlayers_ = 0;
    uint32_t fullRefresh_ = 0;
    unsigned tick_ = 0;
};

}  // namespace elx
