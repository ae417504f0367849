// The practice battle: 40 planets, computer-flown ships of every race and
// class, and the player's ship, stepped ten times a second.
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
};

class Battle {
public:
    explicit Battle(uint32_t seed, int bots);

    // The player joins in a free slot; false when the race is not open.
    bool Join(int race, int cls, const std::string& name);
    void Leave();
    void Step();

    // Game keys, with the pointer in the window's pixels when `aimed`.
    void Key(uint8_t key, bool aimed, int window, int px, int py);
    void PlayerMessage(uint8_t address, const std::string& text);
    void ResetStats();
    void KillPlayer();

    int RaceCount(int race) const;
    int OpenRaces() const;
    int PlayerSlot() const { return player_; }
    const Ship& PlayerShip() const { return ships_[player_]; }
    const std::vector<Ship>& Ships() const { return ships_; }
    const std::vector<Planet>& Planets() const { return planets_; }
    const std::vector<Torp>& Torps() const { return torps_; }
    const std::vector<Explosion>& Explosions() const { return explosions_; }
    const std::vector<Beam>& Beams() const { return beams_; }
    bool PlayerExploded() const { return playerExploded_; }

    // What happened since the last call.
    std::vector<Note> TakeNotes();
    uint64_t TakeChangedPlanets();
    uint32_t TakeLeftSlots();
    uint32_t TakeChangedPlayers();
    bool TakeFullRefresh();

    // World to window pixels; false when off the tactical view.
    bool ToTactical(double wx, double wy, int& px, int& py) const;
    static int ToGalactic(double w);

    int Alert() const;

private:
    void SpawnBot(int slot);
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
    void Info(double wx, double wy, bool toMessages);
    void Warn(int slot, const std::string& text);
    void Tell(int kind, const std::string& text);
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
    int player_ = -1;
    int botCount_;
    int nextCombo_ = 0;
    int warMask_ = 15;            // races the player is at war with
    bool playerExploded_ = false;
    uint64_t changedPlanets_ = 0;
    uint32_t leftSlots_ = 0;
    uint32_t changedPlayers_ = 0;
    bool fullRefresh_ = false;
    unsigned tick_ = 0;
};

}  // namespace elx
