/*
 * Simulates a space battle of bots and players, one tick per Step. In a tick each living ship is
 * moved and charged for what it runs; a bot first chooses its actions, using the same firing and
 * orbiting methods that a player's keys reach through Key. Torpedoes, planets, explosions and
 * beams follow, and then the number of bots is moved toward its target. A slot is both the index
 * into ships_ and the bit number in the slot masks. Notes and change masks pile up until
 * TakeChanges hands them over and clears them.
 */
#include "battle.h"

#include "protocol/data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace elx {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Combos = 28;          // every race with every class
constexpr int TorpsPerShip = 8;
constexpr int OrbitRange = 3000;
constexpr int OrbitRadius = 1500;

// turn is in direction steps per tick, 256 to a circle. torpSpeed is in galaxy units per tick, and
// a plasma flies at two thirds of it.
struct Weapons { int torpDamage, torpSpeed, phaserDamage, phaserRange, plasmaDamage, maxArmies, turn; };
// By class: SC DD CA BB AS SB GA. A plasma damage of 0: no plasma tubes.
constexpr Weapons weapons[SHIP_CLASS_COUNT] = {
    {25, 320, 75, 4500, 0, 2, 24},  {30, 280, 85, 4800, 0, 5, 20},    {40, 240, 100, 5000, 80, 10, 16},
    {40, 240, 105, 5200, 90, 6, 12}, {30, 220, 80, 4600, 0, 20, 14},  {30, 280, 120, 6000, 100, 25, 6},
    {40, 260, 100, 5000, 80, 12, 16},
};

const char* const teamName[5] = {"FED", "ROM", "KLI", "ORI", "IND"};
const char* const botNames[] = {"Vexa", "Orrin", "Talis", "Brek", "Juno", "Mara", "Kestrel", "Dorn", "Ilya", "Sable",
                                "Tarn", "Quill", "Rook", "Hale", "Nyx", "Corvin", "Lark", "Pike", "Zora", "Vance"};
const char* const chatter[] = {"Anyone near the core?", "Need escort to take a planet", "Carrying armies, cover me",
                               "Enemy cruiser inbound", "Base is up", "Ogg them!", "Bombing the front line",
                               "Who has the fuel planet?", "Cloaker near home", "Nice shot"};

// Where the ten planets of a race lie in its quadrant, in thousands of units;
// the first is its home. Resource bits: 1 repair, 2 fuel, 4 agricultural.
struct PlanetSeat { int x, y, resources, armies; };
constexpr PlanetSeat seats[10] = {
    {18, 32, 3, 30}, {8, 12, 0, 6}, {30, 8, 2, 5}, {42, 20, 1, 8}, {10, 42, 4, 7},
    {28, 20, 2, 4},  {40, 40, 1, 6}, {6, 26, 0, 5}, {22, 44, 2, 9}, {36, 30, 0, 3},
};

double Dist(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Directions run 0 to 255 clockwise from up: 64 is right, 128 down, 192 left. The y difference is
// negated because map y grows downward. Two equal points give 128, since atan2(0, -0) is pi.
int DirTo(double x0, double y0, double x1, double y1) {
    double a = std::atan2(x1 - x0, -(y1 - y0));
    return (int(std::lround(a * 128 / Pi)) % 256 + 256) % 256;
}

double Sin(int dir) { return std::sin(dir * Pi / 128); }
double Cos(int dir) { return std::cos(dir * Pi / 128); }

int TurnToward(int dir, int want, int step) {
    // Takes the shorter way round as a signed difference from -128 to 127. From 250 to 10 the sum
    // gives 144 - 128 = 16, so with a step of 12 the ship passes through 0 to 6. A plain
    // subtraction would turn it 240 the other way.
    int diff = ((want - dir) % 256 + 256 + 128) % 256 - 128;
    if (std::abs(diff) <= step) return want;
    return ((dir + (diff > 0 ? step : -step)) % 256 + 256) % 256;
}

int MaxWarp(int cls) { return std::min<int>(ShipInfoTable[cls][STATUS_WARP], 15); }
int MaxShield(int cls) { return ShipInfoTable[cls][STATUS_SHIELD]; }
int MaxDamage(int cls) { return ShipInfoTable[cls][STATUS_DAMAGE]; }
int MaxFuel(int cls) { return ShipInfoTable[cls][STATUS_FUEL]; }
// At least 1, so that small tanks still pay for moves and shots; a tank of 10000 gives a unit of
// 10.
int FuelUnit(int cls) { return std::max(1, MaxFuel(cls) / 1000); }  // a thousandth of the tank

int ClassOfKey(uint8_t key) {
    switch (key) {
    case 's': return 0;
    case 'd': return 1;
    case 'c': return 2;
    case 'b': return 3;
    case 'a': return 4;
    case 'o': return 5;
    case 'g': return 6;
    default: return -1;
    }
}

}  // namespace

Battle::Battle(uint32_t seed, int bots)
    : rng_(seed), ships_(SlotCount), botCount_(std::clamp(bots, 0, SlotCount)), botTarget_(botCount_) {
    // Planets are stored ten to a race, so race * 10 is a race's home wherever planets_ is indexed
    // that way.
    for (int race = 0; race < 4; ++race)
        for (int i = 0; i < 10; ++i) {
            const PlanetSeat& s = seats[i];
            // The one seat table is mirrored into four quadrants, y growing southward. The home
            // seat (18, 32) becomes (18000, 82000) for race 0 and (82000, 18000) for race 2.
            bool east = race >= 2, north = race == 1 || race == 2;
            Planet p;
            p.x = (east ? 100 - s.x : s.x) * 1000;
            p.y = (north ? 50 - s.y : 50 + s.y) * 1000;
            p.owner = i == 9 ? Independent : race;
            p.armies = s.armies;
            p.repair = s.resources & 1;
            p.fuel = s.resources & 2;
            p.agri = s.resources & 4;
            planets_.push_back(p);
        }
    for (int i = 0; i < botCount_; ++i) {
        const int slot = (i + 1) % SlotCount;  // slot 0 stays free for a player while it can
        ships_[size_t(slot)].name = botNames[i % 20];
        SpawnBot(slot);
    }
}

// Answers 0 to n - 1. For n of 1 or less it returns 0 without drawing a number, which also avoids
// a modulo by zero.
int Battle::Rand(int n) { return n <= 1 ? 0 : int(rng_() % unsigned(n)); }

std::string Battle::Label(int slot) const {
    char s[4] = {RaceLetter(int16_t(ships_[slot].race)), ShipIdLetter(int16_t(slot)), ' ', 0};
    return s;
}

void Battle::PlaceAtHome(Ship& s) {
    // race and cls must be set before the call: they choose the home planet and the full shield
    // and fuel. kills, wins, losses and war are left alone and so outlast a respawn.
    const Planet& home = planets_[size_t(s.race * 10)];
    s.x = home.x + Rand(8000) - 4000;
    s.y = home.y + Rand(8000) - 4000;
    s.dir = s.wantDir = Rand(256);
    s.speed = s.wantSpeed = 0;
    s.shield = MaxShield(s.cls);
    s.damage = 0;
    s.fuel = MaxFuel(s.cls);
    s.wtemp = s.etemp = 0;
    s.shieldUp = s.cloaked = s.repairing = false;
    s.cloakPhase = 0;
    s.orbit = s.lockShip = s.lockPlanet = s.tractor = -1;
    s.armies = 0;
    // beam is 0 for up, 1 for down and 2 for idle; StepShip moves armies while it is not 2.
    s.beam = 2;
    s.lastHitBy = -1;
    s.refitPending = false;
    s.alive = s.present = true;
}

void Battle::SpawnBot(int slot) {
    Ship& s = ships_[size_t(slot)];
    // Because 4 and 7 share no factor, 28 spawns in a row go through each race and class pair
    // once. Number 9 gives race 1 and class 2. A respawned bot may thus return under another race.
    int c = nextCombo_++ % Combos;
    s.bot = true;
    s.race = c % 4;
    s.cls = c % 7;
    PlaceAtHome(s);
    s.aiTarget = -1;
    s.aiTimer = 0;
    changedPlayers_ |= 1u << slot;
}

// A bot flies in afresh, under a name drawn anew, and everyone is told.
void Battle::BringInBot(int slot) {
    Ship& s = ships_[size_t(slot)];
    s.name = botNames[Rand(20)];
    SpawnBot(slot);
    Tell(KIND_ALL, AllSlots, "GOD->ALL  " + Label(slot) + "(" + s.name + ") joins the " + teamName[s.race]);
}

int Battle::RaceCount(int race) const {
    return int(std::count_if(ships_.begin(), ships_.end(), [race](const Ship& s) { return s.present && s.race == race; }));
}

// A race is open while it has at most three ships more than the smallest one. With counts 5, 2, 6
// and 3 the limit is 5, so race 2 is closed and the mask is 1 + 2 + 8 = 11.
int Battle::OpenRaces() const {
    int fewest = SlotCount;
    for (int r = 0; r < 4; ++r) fewest = std::min(fewest, RaceCount(r));
    int mask = 0;
    for (int r = 0; r < 4; ++r)
        if (RaceCount(r) <= fewest + 3) mask |= 1 << r;
    return mask;
}

int Battle::Players() const {
    return int(std::count_if(ships_.begin(), ships_.end(), [](const Ship& s) { return s.present && !s.bot; }));
}

// Entry check for calls made on a player's behalf. The range test comes first so that a slot of -1
// is answered with false, not used as an index.
bool Battle::Human(int slot) const {
    return slot >= 0 && slot < SlotCount && ships_[size_t(slot)].present && !ships_[size_t(slot)].bot;
}

uint32_t Battle::RaceSlots(int race) const {
    uint32_t mask = 0;
    for (int i = 0; i < SlotCount; ++i)
        if (ships_[size_t(i)].present && ships_[size_t(i)].race == race) mask |= 1u << i;
    return mask;
}

// A free slot; else one of a bot that is away (it stays away), else one a
// flying bot gives up.
int Battle::ClaimSlot() {
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& s = ships_[size_t(i)];
        // An absent bot that is still counting down keeps its slot in this first pass; it is only
        // taken when no other is free.
        if (!s.present && !(s.bot && s.awayTicks > 0)) return i;
    }
    for (int i = 0; i < SlotCount; ++i)
        if (ships_[size_t(i)].bot && !ships_[size_t(i)].present) return i;
    for (int i = 0; i < SlotCount; ++i)
        if (ships_[size_t(i)].bot) {
            Dismiss(i);
            return i;
        }
    return -1;
}

int Battle::Join(int slot, int race, int cls, const std::string& name) {
    if (race < 0 || race > 3 || !(OpenRaces() & (1 << race))) return -1;
    // A negative slot is a newcomer, who gets one and starts at war with all four races (15 is
    // bits 0 to 3). A player who already has a slot comes back into it with the war settings kept.
    if (slot < 0) {
        slot = ClaimSlot();
        if (slot < 0) return -1;
        ships_[size_t(slot)].war = 15;
    }
    Ship& s = ships_[size_t(slot)];
    s.bot = false;
    s.awayTicks = 0;
    s.race = race;
    s.cls = std::clamp(cls, 0, SHIP_CLASS_COUNT - 1);
    s.name = name;
    PlaceAtHome(s);
    changedPlayers_ |= 1u << slot;
    fullRefresh_ |= 1u << slot;
    Tell(KIND_ALL, AllSlots, "GOD->ALL  " + Label(slot) + "(" + name + ") joins the " + teamName[race] + " in a " +
                                 ShipClassName(int16_t(s.cls)));
    return slot;
}

void Battle::Vacate(int slot) {
    Ship& s = ships_[size_t(slot)];
    s.present = s.alive = false;
    s.awayTicks = 0;
    leftSlots_ |= 1u << slot;
    // Other ships may still point at this slot. Without clearing, they would pull, follow or hunt
    // whoever is given it next.
    for (Ship& o : ships_) {
        if (o.tractor == slot) o.tractor = -1;
        if (o.lockShip == slot) o.lockShip = -1;
        if (o.aiTarget == slot) o.aiTarget = -1;
    }
}

void Battle::Leave(int slot) {
    if (Human(slot)) Vacate(slot);
}

// A bot leaves for good, making room.
void Battle::Dismiss(int slot) {
    // A bot that is away was already announced as gone when it exploded, so only a present one
    // gets the message.
    if (ships_[size_t(slot)].present)
        Tell(KIND_ALL, AllSlots, "GOD->ALL  " + Label(slot) + "(" + ships_[size_t(slot)].name + ") has left the game");
    Vacate(slot);
    ships_[size_t(slot)].bot = false;
}

// Sets only the goal. KeepBots works toward it one bot per step, so going from 12 to 9 takes three
// steps.
void Battle::SetBots(int n) { botTarget_ = std::clamp(n, 0, SlotCount); }

void Battle::KeepBots() {
    int bots = 0, away = -1, flying = -1, free = -1;
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& s = ships_[size_t(i)];
        const bool waiting = s.bot && !s.present && s.awayTicks > 0;
        bots += s.bot && (s.present || waiting);
        if (waiting) away = i;
        else if (s.bot && s.present) flying = i;
        else if (!s.present && free < 0) free = i;
    }
    if (bots > botTarget_) {
        // Since the target is at least 0, an excess means one of the two indices was set. A bot
        // that is away goes first, which takes no ship out of the fight.
        Dismiss(away >= 0 ? away : flying);
    } else if (bots < botTarget_ && free >= 0) {
        BringInBot(free);
    }
}

bool Battle::Hostile(int a, int b) const {
    const Ship& sa = ships_[size_t(a)];
    const Ship& sb = ships_[size_t(b)];
    if (sa.race == sb.race) return false;
    if (sa.bot && sb.bot) return true;
    // Between a player and anyone: a war either player has declared.
    return (!sa.bot && (sa.war & (1 << sb.race))) || (!sb.bot && (sb.war & (1 << sa.race)));
}

int Battle::NearestShip(double wx, double wy, int exceptRace, double maxDist, int exceptSlot) const {
    int best = -1;
    double bestD = maxDist;
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& s = ships_[size_t(i)];
        if (!s.alive || i == exceptSlot || s.race == exceptRace) continue;
        double d = Dist(wx, wy, s.x, s.y);
        // Strictly nearer, so a ship exactly at maxDist is not found and a tie goes to the lower
        // slot.
        if (d < bestD) bestD = d, best = i;
    }
    return best;
}

int Battle::NearestPlanet(double wx, double wy, double maxDist) const {
    int best = -1;
    double bestD = maxDist;
    for (int i = 0; i < PlanetCount; ++i) {
        double d = Dist(wx, wy, planets_[size_t(i)].x, planets_[size_t(i)].y);
        if (d < bestD) bestD = d, best = i;
    }
    return best;
}

void Battle::Warn(int slot, const std::string& text) {
    // Bots run through the same methods as players, so their refusals and notices are dropped here
    // and callers need not ask.
    if (!ships_[size_t(slot)].bot) notes_.push_back({true, 0, text, 1u << slot});
}

void Battle::Tell(int kind, uint32_t to, const std::string& text) { notes_.push_back({false, kind, text, to}); }

// --- the step -----------------------------------------------------------------

void Battle::Step() {
    ++tick_;
    for (int i = 0; i < SlotCount; ++i) {
        Ship& s = ships_[size_t(i)];
        if (s.bot && !s.present && s.awayTicks > 0 && --s.awayTicks == 0) {
            BringInBot(i);
        } else if (s.bot && s.present && !s.alive && --s.respawn <= 0) {
            SpawnBot(i);
        }
        if (!s.alive) continue;
        if (s.bot) StepBot(i);
        StepShip(i);
    }
    // Torpedoes move after the ships, so hits are tested against where the ships end this tick.
    StepTorps();
    StepPlanets();
    for (Explosion& e : explosions_) ++e.frame;
    std::erase_if(explosions_, [](const Explosion& e) { return e.frame > e.last; });
    for (Beam& b : beams_) --b.ticks;
    std::erase_if(beams_, [](const Beam& b) { return b.ticks <= 0; });
    if (tick_ % 250 == 0 && botCount_ > 0) {
        int slot = (1 + Rand(botCount_)) % SlotCount;
        const Ship& s = ships_[size_t(slot)];
        if (s.alive && s.bot) {
            bool team = Rand(2);
            Tell(team ? KIND_TEAM : KIND_ALL, team ? RaceSlots(s.race) : AllSlots,
                 Label(slot) + "->" + (team ? teamName[s.race] : "ALL") + "  " + chatter[Rand(int(std::size(chatter)))]);
        }
    }
    KeepBots();
}

void Battle::StepShip(int slot) {
    Ship& s = ships_[size_t(slot)];
    const int unit = FuelUnit(s.cls);
    if (s.orbit >= 0) {
        const Planet& p = planets_[size_t(s.orbit)];
        // Three steps a tick bring the ship round in about 85 ticks. Angle 0 is above the planet,
        // and heading 64 further on keeps the nose along the circle.
        s.orbitAngle = (s.orbitAngle + 3) % 256;
        s.x = p.x + OrbitRadius * Sin(s.orbitAngle);
        s.y = p.y - OrbitRadius * Cos(s.orbitAngle);
        s.dir = (s.orbitAngle + 64) % 256;
        s.speed = 0;
        if (p.fuel) s.fuel += 8 * unit;
        if (p.repair && tick_ % 2 == 0 && s.damage > 0) --s.damage;
    } else {
        // A lock rewrites wantDir each tick, so a course set by hand only holds once the lock is
        // cleared, as the k key does.
        if (s.lockShip >= 0 && ships_[size_t(s.lockShip)].alive)
            s.wantDir = DirTo(s.x, s.y, ships_[size_t(s.lockShip)].x, ships_[size_t(s.lockShip)].y);
        if (s.lockPlanet >= 0) {
            const Planet& p = planets_[size_t(s.lockPlanet)];
            s.wantDir = DirTo(s.x, s.y, p.x, p.y);
            // Orbit looks for a planet within 3000, so from inside 2500 it is sure to find one. It
            // also clears the lock.
            if (Dist(s.x, s.y, p.x, p.y) < 2500 && s.speed <= 4) Orbit(slot);
        }
        s.dir = TurnToward(s.dir, s.wantDir, weapons[s.cls].turn * (s.speed <= 2 ? 2 : 1));
        int top = s.etemp > 100 ? std::min(2, MaxWarp(s.cls)) : MaxWarp(s.cls);
        int want = std::min(s.wantSpeed, top);
        if (s.repairing) want = 0;
        // Speeding up takes two ticks a step and slowing down one, so warp 8 needs about 16 ticks
        // to reach and 8 to lose.
        if (s.speed < want && tick_ % 2 == 0) ++s.speed;
        if (s.speed > want) --s.speed;
        s.x = std::clamp(s.x + s.speed * 20 * Sin(s.dir), 0.0, double(GalaxySize - 1));
        s.y = std::clamp(s.y - s.speed * 20 * Cos(s.dir), 0.0, double(GalaxySize - 1));
    }
    // Must stay ahead of the beaming code below, which indexes planets_ with orbit. Another ship's
    // tractor can have set orbit to -1 since the last tick.
    if (s.orbit < 0 && s.beam != 2) s.beam = 2;
    // Speed costs its square. With a unit of 10, warp 6 burns 360 / 12 = 30, just what the ship
    // gains, so it holds its fuel until a shield (10) or cloak (40) is added.
    s.fuel += 3 * unit - s.speed * s.speed * unit / 12 - (s.cloaked ? 4 * unit : 0) - (s.shieldUp ? unit : 0);
    if (s.fuel <= 0) {
        s.fuel = 0;
        if (s.cloaked || s.shieldUp) Warn(slot, "Out of fuel: shields and cloak down");
        s.cloaked = s.shieldUp = false;
        s.wantSpeed = std::min(s.wantSpeed, 2);
    }
    s.fuel = std::min(s.fuel, MaxFuel(s.cls));
    bool wasHot = s.etemp > 100;
    // Above two thirds of top speed the engines gain 1 a tick, otherwise they lose 1; with a top
    // of 12 that is from warp 9. Over 100, the speed is held to 2 until the heat is back at 100.
    s.etemp = std::clamp(s.etemp + (s.speed * 3 > MaxWarp(s.cls) * 2 ? 1 : -1), 0, 120);
    if (!wasHot && s.etemp > 100) Warn(slot, "Engines overheated");
    s.wtemp = std::max(0, s.wtemp - 1);
    if (s.cloaked && s.cloakPhase < 7) ++s.cloakPhase;
    if (!s.cloaked && s.cloakPhase > 0) --s.cloakPhase;
    if (s.shield < MaxShield(s.cls) && tick_ % (s.shieldUp ? 3 : 1) == 0) ++s.shield;
    if (s.damage > 0 && (s.repairing ? tick_ % 2 == 0 : tick_ % 12 == 0)) --s.damage;
    s.torpCool = std::max(0, s.torpCool - 1);
    s.phaserCool = std::max(0, s.phaserCool - 1);
    s.plasmaCool = std::max(0, s.plasmaCool - 1);
    if (s.beam != 2 && --s.beamTimer <= 0) {
        s.beamTimer = 8;
        Planet& p = planets_[size_t(s.orbit)];
        const int pi = s.orbit;
        if (s.beam == 0) {
            // Beaming up leaves at least one army behind, and stops by itself when that or the
            // ship's limit is reached.
            if (p.owner == s.race && p.armies > 1 && s.armies < weapons[s.cls].maxArmies) --p.armies, ++s.armies;
            else s.beam = 2;
        } else if (s.armies > 0) {
            // Landing on a planet of another owner kills one defender per army, and only the next
            // army after the last defender takes it. Against 2 armies the third landed becomes the
            // garrison of 1.
            --s.armies;
            if (p.owner == s.race) ++p.armies;
            else if (p.armies > 0) --p.armies;
            else {
                p.owner = s.race;
                p.armies = 1;
                Tell(KIND_ALL, AllSlots, std::string("GOD->ALL  ") + PlanetName(int16_t(pi)) + " taken over by " + Label(slot) +
                                   "(" + s.name + ")");
            }
        } else {
            s.beam = 2;
        }
        changedPlanets_ |= uint64_t(1) << pi;
    }
    if (s.tractor >= 0) {
        Ship& t = ships_[size_t(s.tractor)];
        double d = Dist(s.x, s.y, t.x, t.y);
        // The hold is given up at 8000, further out than the 6000 at which Tractor accepts a
        // target, so a ship caught at the limit has some slack.
        if (!t.alive || d > 8000 || s.fuel < 20 * unit) {
            s.tractor = -1;
            Warn(slot, "Tractor beam lost");
        } else {
            // k is the share of the gap that makes 60 units a tick: at distance 3000 it is 0.02.
            // The lower bound of 1 avoids a division by zero, and a pressor turns the sign round.
            double k = (s.pressor ? -60 : 60) / std::max(d, 1.0);
            // Stops pulling inside 1200 so that the target isn't dragged onto the ship.
            if (!s.pressor && d < 1200) k = 0;
            t.x = std::clamp(t.x + (s.x - t.x) * k, 0.0, double(GalaxySize - 1));
            t.y = std::clamp(t.y + (s.y - t.y) * k, 0.0, double(GalaxySize - 1));
            // Without this the target's own step would put it straight back on its orbit.
            t.orbit = -1;
            s.fuel -= 2 * unit;
            beams_.push_back({int(s.x), int(s.y), int(t.x), int(t.y), s.race, 1});
        }
    }
}

void Battle::StepBot(int slot) {
    Ship& s = ships_[size_t(slot)];
    const bool base = s.cls == 5;
    const Planet& home = planets_[size_t(s.race * 10)];
    if (--s.aiTimer <= 0) {
        s.aiTimer = 30 + Rand(30);
        int enemy = -1;
        double best = base ? 10000 : 25000;
        for (int i = 0; i < SlotCount; ++i) {
            const Ship& o = ships_[size_t(i)];
            double d = Dist(s.x, s.y, o.x, o.y);
            // A cloaked enemy is only noticed within 4000. best shrinks with each find, so the
            // nearest one remains.
            if (o.alive && i != slot && Hostile(slot, i) && (!o.cloaked || d < 4000) && d < best) best = d, enemy = i;
        }
        if (enemy >= 0) {
            s.aiTarget = enemy;
        } else if (!base && Rand(3) == 0) {
            int p = Rand(PlanetCount);
            // aiTarget holds a slot, or 100 + planet, or -1 for nothing: planet 12 is kept as 112.
            // Drawing a planet its own race holds leaves the bot without a target.
            s.aiTarget = planets_[size_t(p)].owner == s.race ? -1 : 100 + p;
        }
    }
    if (s.aiTarget >= 0 && s.aiTarget < SlotCount) {
        const Ship& t = ships_[size_t(s.aiTarget)];
        if (!t.alive || !Hostile(slot, s.aiTarget)) {
            s.aiTarget = -1;
            return;
        }
        double d = Dist(s.x, s.y, t.x, t.y);
        int aim = DirTo(s.x, s.y, t.x, t.y);
        s.orbit = -1;
        s.wantDir = base ? DirTo(s.x, s.y, home.x, home.y) : aim;
        s.wantSpeed = base ? (Dist(s.x, s.y, home.x, home.y) > 5000 ? 2 : 0)
                           : (d > 8000 ? MaxWarp(s.cls) * 3 / 4 : std::max(2, MaxWarp(s.cls) / 2));
        s.shieldUp = d < 9000;
        bool wantCloak = (s.race == 1 || s.cls == 0) && d > 6000 && d < 16000 && s.fuel * 3 > MaxFuel(s.cls);
        s.cloaked = wantCloak;
        if (s.cloaked || s.wtemp > 80) return;
        // Shots scatter by up to 6 steps either side of the aim. The cooldown starts only if
        // FireTorp really fired.
        if (d < 10000 && s.torpCool == 0 && Rand(4) == 0 && FireTorp(slot, aim + Rand(13) - 6, false)) s.torpCool = 4;
        if (weapons[s.cls].plasmaDamage && d < 8000 && s.plasmaCool == 0 && Rand(25) == 0 && FireTorp(slot, aim, true))
            s.plasmaCool = 60;
        if (d < weapons[s.cls].phaserRange * 0.8 && s.phaserCool == 0 && Rand(4) == 0 && FirePhaser(slot, aim))
            s.phaserCool = 10;
        return;
    }
    s.shieldUp = false;
    s.cloaked = false;
    if (s.aiTarget >= 100) {
        int pi = s.aiTarget - 100;
        const Planet& p = planets_[size_t(pi)];
        if (s.orbit == pi) {
            s.wantSpeed = 0;
            if (p.owner == s.race) s.aiTarget = -1;
            else if (tick_ % 30 == 0) Bomb(slot);
            return;
        }
        s.wantDir = DirTo(s.x, s.y, p.x, p.y);
        s.wantSpeed = MaxWarp(s.cls) * 3 / 4;
        if (Dist(s.x, s.y, p.x, p.y) < 2500) Orbit(slot);
        return;
    }
    // Nothing to do: patrol near home.
    if (Dist(s.x, s.y, home.x, home.y) > 15000) s.wantDir = DirTo(s.x, s.y, home.x, home.y);
    else if (Rand(40) == 0) s.wantDir = Rand(256);
    s.wantSpeed = base ? 0 : 3;
}

void Battle::StepTorps() {
    for (Torp& t : torps_) {
        t.x += t.speed * Sin(t.dir);
        t.y -= t.speed * Cos(t.dir);
        // Life is counted down before the hit test, so a torpedo on its last tick explodes without
        // hitting.
        --t.life;
        for (int i = 0; i < SlotCount && t.life > 0; ++i) {
            const Ship& s = ships_[size_t(i)];
            if (!s.alive || i == t.owner || s.race == t.race) continue;
            if (t.owner >= 0 && !Hostile(t.owner, i)) continue;
            if (Dist(t.x, t.y, s.x, s.y) < (t.plasma ? 900 : 700)) {
                Hit(i, t.owner, t.damage);
                // Ending its life also ends this loop, so one torpedo hits one ship.
                t.life = 0;
            }
        }
        // Spent, hit and strayed torpedoes end alike, with an explosion, and are erased after the
        // loop so that the references in it stay valid.
        if (t.life <= 0 || t.x < 0 || t.y < 0 || t.x >= GalaxySize || t.y >= GalaxySize)
            explosions_.push_back({int(t.x), int(t.y), t.plasma ? 2 : 0, 0, 3}), t.life = 0;
    }
    std::erase_if(torps_, [](const Torp& t) { return t.life <= 0; });
}

void Battle::StepPlanets() {
    if (tick_ % 300 != 0) return;
    for (int i = 0; i < PlanetCount; ++i) {
        Planet& p = planets_[size_t(i)];
        if (p.owner == Independent || p.armies >= 40) continue;
        // Growth is reported only when the count passes from 4 or fewer to more than 4, not each
        // time it changes.
        bool marked = p.armies > 4;
        p.armies += p.agri ? 2 : 1;
        if (marked != (p.armies > 4)) changedPlanets_ |= uint64_t(1) << i;
    }
}

void Battle::Hit(int victim, int attacker, int amount) {
    Ship& s = ships_[size_t(victim)];
    // Raised shields take what they can and the hull gets the rest: a hit of 75 on a shield of 30
    // leaves 45. Lowered shields take nothing.
    if (s.shieldUp) {
        int absorbed = std::min(s.shield, amount);
        s.shield -= absorbed;
        amount -= absorbed;
    }
    s.damage += amount;
    // Set before Explode, which reads it to credit the kill.
    s.lastHitBy = attacker;
    if (amount > 0) Warn(victim, "Hull hit: " + std::to_string(amount) + " damage");
    if (s.damage >= MaxDamage(s.cls)) Explode(victim);
}

void Battle::Explode(int slot) {
    Ship& s = ships_[size_t(slot)];
    // A ship already gone must not be counted twice in losses and kills.
    if (!s.alive) return;
    s.alive = false;
    s.damage = MaxDamage(s.cls);
    const bool base = s.cls == 5;
    // The last two numbers are the first and last frame: a base plays 5 to 11, any other ship 0 to
    // 4.
    explosions_.push_back({int(s.x), int(s.y), base ? 3 : 1, base ? 5 : 0, base ? 11 : 4});
    ++s.losses;
    std::string text = "GOD->ALL  " + Label(slot) + "(" + s.name + ") ";
    int k = s.lastHitBy;
    if (k >= 0 && k != slot && ships_[size_t(k)].present) {
        // Kills are kept in hundredths, so 100 is one kill; Info prints 250 as 2.50.
        ships_[size_t(k)].kills += 100;
        ++ships_[size_t(k)].wins;
        changedPlayers_ |= 1u << k;
        text += "was kill " + std::to_string(ships_[size_t(k)].kills / 100) + " for " + Label(k) + "(" +
                ships_[size_t(k)].name + ")";
    } else {
        text += "was destroyed";
    }
    Tell(KIND_KILL, AllSlots, text);
    changedPlayers_ |= 1u << slot;
    for (Ship& o : ships_) {
        if (o.tractor == slot) o.tractor = -1;
        if (o.lockShip == slot) o.lockShip = -1;
    }
    if (!s.bot) return;  // the player's relay sees the ship gone
    // About a quarter of destroyed bots leave and come back after 100 ticks as new arrivals; the
    // rest stay present and respawn in 50.
    if (Rand(4) == 0) {
        s.present = false;
        s.awayTicks = 100;
        leftSlots_ |= 1u << slot;
        Tell(KIND_ALL, AllSlots, "GOD->ALL  " + Label(slot) + "(" + s.name + ") has left the game");
    } else {
        s.respawn = 50;
    }
}

void Battle::KillPlayer(int slot) {
    if (!Human(slot)) return;
    // Wipes an earlier hit so that nobody is credited for this death.
    ships_[size_t(slot)].lastHitBy = -1;
    Explode(slot);
}

// --- the player's keys ----------------------------------------------------------

bool Battle::FireTorp(int slot, int dir, bool plasma) {
    Ship& s = ships_[size_t(slot)];
    const Weapons& w = weapons[s.cls];
    const int cost = (plasma ? 60 : 12) * FuelUnit(s.cls);
    const auto mine = std::count_if(torps_.begin(), torps_.end(),
                                    [&](const Torp& t) { return t.owner == slot && t.plasma == plasma; });
    const char* refusal = nullptr;
    if (plasma && !w.plasmaDamage) refusal = "This ship has no plasma torpedoes";
    else if (s.cloaked) refusal = "Weapons are offline while cloaked";
    else if (s.repairing) refusal = "Weapons are offline while repairing";
    else if (s.wtemp > 100) refusal = "Weapons overheated";
    else if (s.fuel < cost) refusal = "Not enough fuel to fire";
    else if (mine >= (plasma ? 1 : TorpsPerShip)) refusal = plasma ? "A plasma torpedo is already out" : "Too many torpedoes out";
    if (refusal) {
        Warn(slot, refusal);
        return false;
    }
    dir = (dir % 256 + 256) % 256;
    // A torpedo lives 40 ticks and a plasma 60 at two thirds the speed, so both reach equally far:
    // for class 2, 240 * 40 and 160 * 60 are 9600.
    torps_.push_back({slot, s.race, s.x, s.y, dir, plasma ? w.torpSpeed * 2 / 3 : w.torpSpeed, plasma ? 60 : 40,
                      plasma ? w.plasmaDamage : w.torpDamage, plasma});
    s.fuel -= cost;
    s.wtemp += plasma ? 25 : 7;
    return true;
}

bool Battle::FirePhaser(int slot, int dir) {
    Ship& s = ships_[size_t(slot)];
    const Weapons& w = weapons[s.cls];
    const int cost = 40 * FuelUnit(s.cls);
    if (s.cloaked || s.repairing || s.wtemp > 100 || s.fuel < cost) {
        Warn(slot, s.cloaked ? "Weapons are offline while cloaked" : s.fuel < cost ? "Not enough fuel to fire" :
                   s.repairing ? "Weapons are offline while repairing" : "Weapons overheated");
        return false;
    }
    s.fuel -= cost;
    s.wtemp += 15;
    int target = -1;
    double along = w.phaserRange;
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& o = ships_[size_t(i)];
        if (!o.alive || i == slot || !Hostile(slot, i)) continue;
        double dx = o.x - s.x, dy = o.y - s.y;
        // t is the distance along the beam and off the distance to its side. The allowed miss
        // widens from 600 by a tenth of t, so at 3000 a ship may be 900 off. t > 0 leaves out
        // ships behind.
        double t = dx * Sin(dir) - dy * Cos(dir);
        double off = std::abs(dx * Cos(dir) + dy * Sin(dir));
        if (t > 0 && t < along && off < 600 + t / 10) along = t, target = i;
    }
    double ex = s.x + along * Sin(dir), ey = s.y - along * Cos(dir);
    if (target >= 0) {
        ex = ships_[size_t(target)].x;
        ey = ships_[size_t(target)].y;
        // Damage falls evenly to 5 at the range limit: 100 over a range of 5000 gives 55 at 2500.
        Hit(target, slot, int(w.phaserDamage * (w.phaserRange - along) / w.phaserRange) + 5);
    }
    beams_.push_back({int(s.x), int(s.y), int(ex), int(ey), s.race, 3});
    return true;
}

void Battle::Orbit(int slot) {
    Ship& s = ships_[size_t(slot)];
    int p = NearestPlanet(s.x, s.y, OrbitRange);
    if (p < 0) {
        Warn(slot, "Not close enough to a planet to orbit");
        return;
    }
    s.orbit = p;
    // Measured from the planet to the ship, so the orbit begins on the side where the ship
    // arrived.
    s.orbitAngle = DirTo(planets_[size_t(p)].x, planets_[size_t(p)].y, s.x, s.y);
    s.speed = s.wantSpeed = 0;
    s.lockPlanet = s.lockShip = -1;
    Warn(slot, std::string("Entering standard orbit around ") + PlanetName(int16_t(p)));
}

void Battle::Bomb(int slot) {
    Ship& s = ships_[size_t(slot)];
    if (s.orbit < 0 || planets_[size_t(s.orbit)].owner == s.race) {
        Warn(slot, "Bomb what? Orbit an enemy planet first");
        return;
    }
    Planet& p = planets_[size_t(s.orbit)];
    if (p.armies == 0) {
        Warn(slot, "No armies left to bomb");
        return;
    }
    // Between 1 and 3, but no more than are there. The planet keeps its owner even at 0; only
    // landed armies in StepShip change that.
    int killed = std::min(p.armies, 1 + Rand(3));
    p.armies -= killed;
    changedPlanets_ |= uint64_t(1) << s.orbit;
    Warn(slot, std::string("Bombing ") + PlanetName(int16_t(s.orbit)) + ": " + std::to_string(killed) + " armies killed");
}

void Battle::SetBeam(int slot, int beam) {
    Ship& s = ships_[size_t(slot)];
    if (s.beam == beam) {
        s.beam = 2;
        return;
    }
    if (s.orbit < 0) {
        Warn(slot, "Must be orbiting a planet to beam armies");
        return;
    }
    const Planet& p = planets_[size_t(s.orbit)];
    if (beam == 0 && (p.owner != s.race || p.armies <= 1)) Warn(slot, "No armies here to beam up");
    else if (beam == 0 && s.armies >= weapons[s.cls].maxArmies) Warn(slot, "The ship is full of armies");
    else if (beam == 1 && s.armies == 0) Warn(slot, "No armies aboard to beam down");
    else s.beam = beam, s.beamTimer = 8;
}

void Battle::Refit(int slot, uint8_t classKey) {
    Ship& s = ships_[size_t(slot)];
    int cls = ClassOfKey(classKey);
    if (cls < 0) return;
    if (s.orbit < 0 || planets_[size_t(s.orbit)].owner != s.race) {
        Warn(slot, "You must orbit a friendly planet to refit");
        return;
    }
    int orbit = s.orbit;
    s.cls = cls;
    s.shield = MaxShield(cls);
    s.damage = 0;
    s.fuel = MaxFuel(cls);
    s.armies = std::min(s.armies, weapons[cls].maxArmies);
    s.orbit = orbit;
    changedPlayers_ |= 1u << slot;
    Warn(slot, std::string("Refitted to a ") + ShipClassName(int16_t(cls)));
}

void Battle::Detonate(int slot, bool own) {
    Ship& s = ships_[size_t(slot)];
    int n = 0;
    for (Torp& t : torps_) {
        // For other ships' torpedoes the race decides, not Hostile, so those of a race at peace
        // are detonated too.
        bool hit = own ? t.owner == slot : (t.owner != slot && t.race != s.race && Dist(s.x, s.y, t.x, t.y) < 3000);
        if (hit) t.life = 0, ++n;
    }
    // Torpedoes in flight have life above 0 between steps, so a life of 0 marks just the ones
    // chosen above.
    for (const Torp& t : torps_)
        if (t.life == 0) explosions_.push_back({int(t.x), int(t.y), t.plasma ? 2 : 0, 0, 3});
    std::erase_if(torps_, [](const Torp& t) { return t.life <= 0; });
    // The charge is made even if nothing was in reach, and it can't take the fuel below 0.
    if (!own) s.fuel = std::max(0, s.fuel - 20 * FuelUnit(s.cls));
    Warn(slot, std::to_string(n) + (own ? " own torpedoes detonated" : " enemy torpedoes detonated"));
}

void Battle::Tractor(int slot, double wx, double wy, bool pressor) {
    Ship& s = ships_[size_t(slot)];
    if (s.tractor >= 0) {
        s.tractor = -1;
        Warn(slot, pressor ? "Pressor beam released" : "Tractor beam released");
        return;
    }
    int t = NearestShip(wx, wy, -1, 3000, slot);
    if (t < 0 || Dist(s.x, s.y, ships_[size_t(t)].x, ships_[size_t(t)].y) > 6000) {
        Warn(slot, "No ship in range of the beam");
        return;
    }
    s.tractor = t;
    s.pressor = pressor;
    Warn(slot, (pressor ? "Pressor beam on " : "Tractor beam on ") + Label(t));
}

void Battle::Lock(int slot, double wx, double wy) {
    Ship& s = ships_[size_t(slot)];
    int t = NearestShip(wx, wy, -1, 3000, slot);
    s.lockShip = s.lockPlanet = -1;
    if (t >= 0) {
        s.lockShip = t;
        Warn(slot, "Locking onto " + Label(t) + "(" + ships_[size_t(t)].name + ")");
        return;
    }
    int p = NearestPlanet(wx, wy, 6000);
    if (p >= 0) {
        s.lockPlanet = p;
        s.orbit = -1;
        // A ship told to stand still is set moving, at no more than the 4 at which StepShip can
        // enter orbit.
        if (s.wantSpeed == 0) s.wantSpeed = std::min(4, MaxWarp(s.cls));
        Warn(slot, std::string("Locking onto ") + PlanetName(int16_t(p)));
    } else {
        Warn(slot, "Nothing there to lock onto");
    }
}

void Battle::Info(int slot, double wx, double wy, bool toMessages) {
    int t = NearestShip(wx, wy, -1, 3000, -1);
    int p = NearestPlanet(wx, wy, 4000);
    std::string text;
    if (t >= 0) {
        const Ship& o = ships_[size_t(t)];
        char kills[16];
        std::snprintf(kills, sizeof kills, "%u.%02u", o.kills / 100, o.kills % 100);
        text = Label(t) + o.name + ", " + teamName[o.race] + " " + ShipClassName(int16_t(o.cls)) + ", " + kills + " kills";
    } else if (p >= 0) {
        const Planet& q = planets_[size_t(p)];
        text = std::string(PlanetName(int16_t(p))) + " (" + teamName[q.owner] + "): " + std::to_string(q.armies) +
               " armies" + (q.repair ? " REPAIR" : "") + (q.fuel ? " FUEL" : "") + (q.agri ? " AGRI" : "");
    } else {
        text = "Nothing there";
    }
    if (toMessages) Tell(KIND_SELF, 1u << slot, "GOD->" + Label(slot) + " " + text);
    else Warn(slot, text);
}

void Battle::Key(int slot, uint8_t key, bool aimed, int window, int px, int py) {
    if (!Human(slot) || !ships_[size_t(slot)].alive) return;
    Ship& s = ships_[size_t(slot)];
    double wx = s.x, wy = s.y;
    if (aimed && window == 0) {
        wx = s.x + (px - TacSize / 2) * TacScale;
        wy = s.y + (py - TacSize / 2) * TacScale;
    } else if (aimed) {
        wx = double(px) * GalaxySize / (GalSize - 1);
        wy = double(py) * GalaxySize / (GalSize - 1);
    }
    const int aim = DirTo(s.x, s.y, wx, wy);
    // The key after r is consumed as a class if it names one. Any other cancels the refit and goes
    // on to its usual meaning.
    if (s.refitPending) {
        s.refitPending = false;
        if (ClassOfKey(key) >= 0) {
            Refit(slot, key);
            return;
        }
    }
    auto setSpeed = [&](int warp) {
        s.wantSpeed = std::min(warp, MaxWarp(s.cls));
        s.repairing = false;
        if (warp > 0) s.orbit = -1;
    };
    switch (key) {
    case ')': setSpeed(10); break;
    case '!': setSpeed(11); break;
    case '@': setSpeed(12); break;
    case '#': setSpeed(MaxWarp(s.cls) / 2); break;
    case '%': setSpeed(MaxWarp(s.cls)); break;
    case 'k':
        s.wantDir = aim;
        s.orbit = s.lockShip = s.lockPlanet = -1;
        break;
    case 'l': Lock(slot, wx, wy); break;
    case 'o': Orbit(slot); break;
    case 's':
    case 'u': s.shieldUp = !s.shieldUp && !s.repairing; break;
    case '[': s.shieldUp = false; break;
    case ']': s.shieldUp = !s.repairing; break;
    case 't': FireTorp(slot, aim, false); break;
    case 'f': FireTorp(slot, aim, true); break;
    case 'p': FirePhaser(slot, aim); break;
    case 'b': Bomb(slot); break;
    case 'z': SetBeam(slot, 0); break;
    case 'x': SetBeam(slot, 1); break;
    case 'd': Detonate(slot, false); break;
    case 'D': Detonate(slot, true); break;
    case 'c':
        s.cloaked = !s.cloaked;
        Warn(slot, s.cloaked ? "Cloaking device engaged" : "Cloaking device disengaged");
        break;
    case 'r':
        s.refitPending = true;
        Warn(slot, "Refit: choose the class (s d c b a o g)");
        break;
    case 'T': Tractor(slot, wx, wy, false); break;
    case 'y': Tractor(slot, wx, wy, true); break;
    case 'R':
        s.repairing = !s.repairing;
        if (s.repairing) s.shieldUp = false, s.wantSpeed = 0;
        Warn(slot, s.repairing ? "Repairing: engines and weapons offline" : "Repairs stopped");
        break;
    case 'E':
        Tell(KIND_TEAM, RaceSlots(s.race), Label(slot) + "->" + teamName[s.race] + "  Help! Emergency at " +
                                               PlanetName(int16_t(std::max(0, NearestPlanet(s.x, s.y, 1e9)))));
        break;
    case 'i': Info(slot, wx, wy, false); break;
    case 'I': Info(slot, wx, wy, true); break;
    case '=': fullRefresh_ |= 1u << slot; break;
    default:
        if (key >= '0' && key <= '9') setSpeed(key - '0');
        break;
    }
}

void Battle::PlayerMessage(int slot, uint8_t address, const std::string& raw) {
    if (!Human(slot)) return;
    std::string text;
    for (char c : raw)
        if (c >= 32 && c < 127 && text.size() < 80) text += c;
    Ship& me = ships_[size_t(slot)];
    const std::string self = Label(slot);
    const uint32_t selfBit = 1u << slot;
    if (address == 'w') {
        bool peace = false;
        for (char c : text) {
            // A race letter declares war, and a slash turns the next one into peace: from race 0,
            // "k/r" goes to war with race 2 and makes peace with race 1. The own race's letter is
            // skipped.
            int race = c == 'f' ? 0 : c == 'r' ? 1 : c == 'k' ? 2 : c == 'o' ? 3 : -1;
            if (c == '/') peace = true;
            if (race >= 0 && race != me.race) {
                me.war = peace ? me.war & ~(1 << race) : me.war | (1 << race);
                peace = false;
            }
        }
        std::string war;
        for (int r = 0; r < 4; ++r)
            if (r != me.race && (me.war & (1 << r))) war += std::string(" ") + teamName[r];
        Tell(KIND_SELF, selfBit, "GOD->" + self + " At war with:" + (war.empty() ? std::string(" nobody") : war));
        return;
    }
    std::string to;
    int kind = KIND_SELF, echoKind = KIND_SELF;
    uint32_t recipients = 0;
    int recipient = -1;
    if (address == 'A') {
        to = "ALL", kind = KIND_ALL, recipients = AllSlots;
    } else if (address == 'G') {
        to = "GOD";
    } else if (const char* t = std::strchr("FRKO", address); t && address) {
        // The position in the string is the race number, K giving 2. The check on address above is
        // needed because strchr also finds the closing zero.
        const int race = int(t - "FRKO");
        to = teamName[race], kind = KIND_TEAM, recipients = RaceSlots(race);
        if (race == me.race) echoKind = KIND_TEAM;
    } else if (const char* id = std::strchr(ShipIdLabel, address); id && address && id - ShipIdLabel < SlotCount) {
        recipient = int(id - ShipIdLabel);
        if (!ships_[size_t(recipient)].present) {
            Warn(slot, std::string("No such player: ") + char(address));
            return;
        }
        to = Label(recipient), recipients = 1u << recipient;
    } else {
        Warn(slot, "Unknown message address");
        return;
    }
    const std::string line = self + "->" + to + "  " + text;
    if (recipients) Tell(kind, recipients, line);
    // A message to the own team or to all already includes the sender and is not sent twice.
    // Others come back as an echo.
    if (!(recipients & selfBit)) Tell(echoKind, selfBit, line);  // the sender sees what went out
    if (address == 'G') Tell(KIND_SELF, selfBit, "GOD->" + self + " Your message has been noted");
    if (recipient >= 0 && recipient != slot && ships_[size_t(recipient)].bot)
        Tell(KIND_SELF, selfBit, to + "->" + self + " " + (Hostile(recipient, slot) ? "You'll never catch me!" : "Roger that"));
}

void Battle::ResetStats(int slot) {
    if (!Human(slot)) return;
    Ship& s = ships_[size_t(slot)];
    s.kills = s.wins = s.losses = 0;
    changedPlayers_ |= 1u << slot;
    Tell(KIND_SELF, 1u << slot, "GOD->" + Label(slot) + " Your statistics have been reset");
}

// --- what the relays read -------------------------------------------------------

Changes Battle::TakeChanges() {
    // Hands the records over and leaves them empty, so a second call gets only what came after.
    // The order must match the fields of Changes.
    return {std::exchange(notes_, {}), std::exchange(changedPlanets_, 0), std::exchange(leftSlots_, 0),
            std::exchange(changedPlayers_, 0), std::exchange(fullRefresh_, 0)};
}

bool Battle::ToTactical(int viewer, double wx, double wy, int& px, int& py) const {
    const Ship& me = ships_[size_t(viewer)];
    // floor and not a cast, which would round toward zero and put points just left of the ship in
    // the centre column.
    px = int(std::floor((wx - me.x) / TacScale)) + TacSize / 2;
    py = int(std::floor((wy - me.y) / TacScale)) + TacSize / 2;
    return px >= 0 && py >= 0 && px < TacSize && py < TacSize;
}

// Points on or past the edge are held to the outermost pixel of the map, so the result can be used
// as a coordinate without a check.
int Battle::ToGalactic(double w) { return std::clamp(int(w * (GalSize - 1) / GalaxySize), 0, GalSize - 1); }

int Battle::Alert(int slot) const {
    if (!Human(slot)) return 2;
    const Ship& me = ships_[size_t(slot)];
    double nearest = 1e9;
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& o = ships_[size_t(i)];
        if (o.alive && i != slot && Hostile(slot, i) && !o.cloaked) nearest = std::min(nearest, Dist(me.x, me.y, o.x, o.y));
    }
    // 0 is the highest alert: an enemy at 6500 gives 0 and one at 10000 gives 1. With none found,
    // nearest is still 1e9 and the answer is 2.
    return nearest < 7000 ? 0 : nearest < 12000 ? 1 : 2;
}

}  // namespace elx
