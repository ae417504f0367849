/*
 * Turns client bytes into actions on a battle, and the battle's state into packets queued in out_.
 * Feed cuts the bytes into packets and acts on them at once, while Tick drives the phases: Entry,
 * Play, Dying, Dead and back to Entry, until Quit ends in Done. Absorb collects the arena's news
 * in masks and notes_, which an update in Play or Dying sends and empties. slot_ names the
 * player's ship, is -1 before the first accepted choice and after leaving, and must be valid
 * before an update is built.
 */
#include "relay.h"

#include "protocol/data.h"

#include <algorithm>
#include <utility>

namespace elx {

namespace {

// Client packet codes.
enum : uint8_t {
    CP_ENTRY = 0x00, CP_KEYXY = 0x01, CP_MSG = 0x02, CP_ABORT = 0x03, CP_KEY = 0x05, CP_UDP = 0x06,
    CP_RATE = 0x07, CP_PLAYERLIST = 0x08, CP_RESETSTATS = 0x09, CP_MSGFILTER = 0x0E, CP_WARNINGS = 0x0F,
};
constexpr size_t AbortLength = 18;
constexpr size_t LongestMessage = 300;  // an unterminated message beyond this is dropped
constexpr uint32_t EntryIntervalMs = 1000;
// The client counts down from this, one a packet: after the last one it shows
// 0 and the player's time to choose is up.
constexpr int EntryPackets = 120;
constexpr uint32_t DyingMs = 1200;
constexpr uint32_t DeadMs = 2000;
constexpr int QuitPackets = 4;

// Whole length with the code byte. 0 stands both for the variable CP_MSG, which ParseOne handles
// first, and for bytes that start no packet, so a new code without a length here is skipped as a
// stray byte.
size_t FixedLength(uint8_t code) {
    switch (code) {
    case CP_RESETSTATS: return 1;
    case CP_ENTRY: case CP_KEY: case CP_UDP: case CP_RATE: case CP_PLAYERLIST: case CP_MSGFILTER: case CP_WARNINGS:
        return 2;
    case CP_KEYXY: return 5;
    case CP_ABORT: return AbortLength;
    default: return 0;
    }
}

}  // namespace

// Enter receives this while slot_, notes_ and the other members after name_ are not yet
// initialised, so it must not call back into the relay.
Relay::Relay(const RelayOptions& options, Arena& arena, const std::string& playerName, uint32_t now)
    : options_(options), arena_(arena), battle_(arena.battle()), name_(arena.Enter(this, playerName)), nextEntry_(now) {}

Relay::~Relay() {
    Leave();
    arena_.Exit(this);
}

void Relay::Leave() {
    battle_.Leave(slot_);
    slot_ = -1;
}

void Relay::Absorb(const Changes& c) {
    changedPlanets_ |= c.planets;
    leftSlots_ |= c.left;
    changedPlayers_ |= c.players;
    if (slot_ < 0) return;
    // Must come after the check for a slot, as shifting by -1 is undefined. Slot 3 gives the mask
    // 8, so a note whose to is 10 is kept.
    const uint32_t me = 1u << slot_;
    fullRefresh_ |= (c.refresh & me) != 0;
    for (const Note& n : c.notes)
        if (n.to & me) notes_.push_back(n);
}

// A packet may arrive in pieces: 3 bytes of a 5-byte CP_KEYXY stay in pending_ until a later call
// brings the other 2. Once the phase is Done the rest is thrown away.
void Relay::Feed(const uint8_t* bytes, size_t n, uint32_t now) {
    pending_.insert(pending_.end(), bytes, bytes + n);
    size_t used = 0;
    while (used < pending_.size() && phase_ != Phase::Done) {
        size_t k = ParseOne(pending_.data() + used, pending_.size() - used, now);
        if (k == 0) break;
        used += k;
    }
    pending_.erase(pending_.begin(), pending_.begin() + long(phase_ == Phase::Done ? pending_.size() : used));
}

// One client packet from the front of p: its length, or 0 when incomplete.
size_t Relay::ParseOne(const uint8_t* p, size_t n, uint32_t now) {
    const uint8_t code = p[0];
    if (code == CP_MSG) {
        // Text starts after the code and address bytes and runs to 0x04: 02 41 48 49 04 sends "HI"
        // to address 0x41 and returns 5. Outside Play the message is still consumed, but not sent.
        const uint8_t* end = n > 2 ? std::find(p + 2, p + n, uint8_t(0x04)) : p + n;
        if (end == p + n) return n > LongestMessage ? n : 0;
        if (phase_ == Phase::Play) battle_.PlayerMessage(slot_, p[1], std::string(p + 2, end));
        return size_t(end - p) + 1;
    }
    const size_t len = FixedLength(code);
    if (len == 0) return 1;  // not a packet start: skip the byte
    if (n < len) return 0;
    switch (code) {
    case CP_ENTRY: OnEntry(p[1], now); break;
    case CP_KEY: OnKey(p[1] & 0x7F, false, p[1] >> 7, 0, 0); break;
    case CP_KEYXY:
        // x and y are nine bits each, packed behind the window bit: hex 99 32 40 gives window 1, x
        // = 25 * 4 + 0 = 100 and y = 50 * 8 + 2 = 402.
        OnKey(p[1], true, p[2] >> 7, ((p[2] & 0x7F) << 2) | (p[3] >> 6), ((p[3] & 0x3F) << 3) | (p[4] >> 5));
        break;
    case CP_ABORT: Quit(); break;
    case CP_UDP:
        udp_ = p[1] != 0;
        if (warnings_ && phase_ == Phase::Play) PutText(out_, PK_WARNING, udp_ ? "Using TCP and UDP" : "Using TCP only");
        break;
    // A byte of 4 gives 5 updates a second, 7 gives 2, and 200 is clamped to 1. The lower bound
    // also keeps Tick from dividing by zero.
    case CP_RATE: rate_ = std::clamp(9 - int(p[1]), 1, 5); break;
    case CP_PLAYERLIST:
        playerList_ = p[1] != 0;
        if (playerList_ && phase_ == Phase::Play) SendPlayers(AllSlots);
        break;
    case CP_RESETSTATS: battle_.ResetStats(slot_); break;
    case CP_MSGFILTER: messageKinds_ = p[1] & 15; break;
    case CP_WARNINGS: warnings_ = p[1] != 0; break;
    }
    return len;
}

void Relay::OnEntry(uint8_t choice, uint32_t now) {
    if (phase_ != Phase::Entry) return;
    // The race is in the top three bits and the code in the low five: 0x48 is race 2 and code 8,
    // thus class 2. A code that names no class keeps the last one.
    const int race = choice >> 5, code = choice & 0x1F;
    if (race == 0 && code == 2) {
        Quit();
        return;
    }
    if (code % 4 == 0 && code / 4 < 6) lastClass_ = code / 4;
    const int slot = battle_.Join(slot_, race, lastClass_, name_);
    if (slot < 0) return;
    slot_ = slot;
    StartPlay(now);
    // A refused choice gets no answer: the entry packets go on.
}

void Relay::OnKey(uint8_t key, bool aimed, int window, int x, int y) {
    if (phase_ != Phase::Play) return;
    if (key == 'Q') Quit();
    else battle_.Key(slot_, key, aimed, window, x, y);
}

void Relay::Quit() {
    for (int i = 0; i < QuitPackets; ++i) PutEmpty(out_, PK_QUIT);
    Leave();
    phase_ = Phase::Done;
}

void Relay::StartPlay(uint32_t now) {
    PutEmpty(out_, PK_ACK);
    phase_ = Phase::Play;
    phaseStart_ = now;
    nextUpdate_ = now;
    // slot_ is already set, so a refresh meant for this ship is not lost in Absorb. Only notes_ is
    // cleared below: the change masks and fullRefresh_ stay for the first update.
    arena_.Dispatch();
    notes_.clear();  // what happened while choosing is old news
    PutText(out_, PK_MSG, "GOD->ALL  Welcome to the practice battle. Press h for the keys.");
}

void Relay::Tick(uint32_t now) {
    if (phase_ == Phase::Done) return;
    arena_.Tick(now);
    switch (phase_) {
    case Phase::Entry:
        if (Later(now, nextEntry_)) {
            // Packets go out at about seconds 0 to 119, and at 120 the time to choose is over.
            if (entriesSent_ == EntryPackets) {
                timedOut_ = true;
                Quit();
                break;
            }
            SendEntry();
            ++entriesSent_;
            nextEntry_ = now + EntryIntervalMs;
        }
        notes_.clear();
        break;
    case Phase::Play:
        if (options_.dieAfterMs > 0 && Later(now, phaseStart_ + uint32_t(options_.dieAfterMs))) {
            battle_.KillPlayer(slot_);
            arena_.Dispatch();
        }
        // phaseStart_ now marks the death; falling through keeps updates flowing for DyingMs, so
        // the player sees what follows.
        if (!battle_.Ships()[size_t(slot_)].alive) {
            phase_ = Phase::Dying;
            phaseStart_ = now;
        }
        [[fallthrough]];
    case Phase::Dying:
        if (Later(now, nextUpdate_)) {
            SendUpdate();
            // Paced from the last due time, so the loop's wake-ups do not slow the rate.
            const uint32_t period = 1000u / uint32_t(rate_);
            // At 5 a second, an update due at 1000 and sent at 1030 is followed by one due at
            // 1200. If now is already 1500, the next is due at 1700, so missed updates are not
            // sent in a burst.
            nextUpdate_ = Later(now, nextUpdate_ + period) ? now + period : nextUpdate_ + period;
        }
        if (phase_ == Phase::Dying && Later(now, phaseStart_ + DyingMs)) {
            PutEmpty(out_, PK_DEAD);
            phase_ = Phase::Dead;
            phaseStart_ = now;
        }
        break;
    case Phase::Dead:
        notes_.clear();
        if (Later(now, phaseStart_ + DeadMs)) {
            phase_ = Phase::Entry;
            entriesSent_ = 0;
            nextEntry_ = now;
        }
        break;
    case Phase::Done: break;
    }
}

void Relay::SendEntry() {
    int counts[4];
    for (int r = 0; r < 4; ++r) counts[r] = std::min(15, battle_.RaceCount(r));
    PutEntry(out_, counts, battle_.OpenRaces());
}

void Relay::SendUpdate() {
    const Ship& me = battle_.Ships()[size_t(slot_)];
    const int own = slot_;
    int x, y;
    PutEmpty(out_, PK_BEGIN);

    std::vector<ShipRec> ships;
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& s = battle_.Ships()[size_t(i)];
        if (!s.alive || !battle_.ToTactical(slot_, s.x, s.y, x, y)) continue;
        // Rounds to the nearest of 16 headings: 7 gives 0, 8 gives 1, and 250 gives 16, which the
        // remainder wraps to 0. Unwrapped it would run into the next class's numbers below: race
        // 1, class 2, heading 3 is 96 + 32 + 3 = 131.
        int heading = ((s.dir + 8) / 16) % 16;
        bool cloak = s.cloaked || s.cloakPhase > 0;
        ships.push_back({x, y, s.cloakPhase, cloak, i == own, s.shieldUp, i, s.race * 96 + s.cls * 16 + heading});
    }
    PutShips(out_, ships);

    std::vector<PlanetRec> planets;
    for (int i = 0; i < PlanetCount; ++i) {
        const Planet& p = battle_.Planets()[size_t(i)];
        if (battle_.ToTactical(slot_, p.x, p.y, x, y))
            planets.push_back({x, y, p.owner, (p.agri ? 1 : 0) | (p.repair ? 2 : 0) | (p.fuel ? 4 : 0), i});
    }
    PutPlanets(out_, planets);

    // Own torpedoes go as byte records, the rest as bit streams unless the
    // client asked for TCP only; one update may mix both forms.
    std::vector<TorpRec> bytes, enemy, friendly, plasma;
    for (const Torp& t : battle_.Torps()) {
        if (!battle_.ToTactical(slot_, t.x, t.y, x, y)) continue;
        const bool hostile = t.race != me.race;
        TorpRec r{x, y, t.plasma, hostile};
        if (!udp_ || t.owner == own) bytes.push_back(r);
        else if (t.plasma) plasma.push_back(r);
        else (hostile ? enemy : friendly).push_back(r);
    }
    PutTorps(out_, bytes);
    if (!enemy.empty()) PutStreamTorps(out_, PK_ENEMYTORP, enemy);
    if (!friendly.empty()) PutStreamTorps(out_, PK_FRIENDTORP, friendly);
    if (!plasma.empty()) PutStreamTorps(out_, PK_PLASMATORP, plasma);

    std::vector<ExpRec> explosions;
    for (const Explosion& e : battle_.Explosions())
        if (battle_.ToTactical(slot_, e.x, e.y, x, y)) explosions.push_back({x, y, e.kind, e.frame});
    if (!explosions.empty()) PutExplosions(out_, explosions);

    std::vector<LineRec> lines;
    for (const Beam& b : battle_.Beams()) {
        int x1, y1, x2, y2;
        bool a = battle_.ToTactical(slot_, b.x1, b.y1, x1, y1), c = battle_.ToTactical(slot_, b.x2, b.y2, x2, y2);
        // A beam is sent only with both ends in view, and those beyond the 24th are left out of
        // this update.
        if (a && c && lines.size() < 24) lines.push_back({x1, y1, x2, y2, b.race});
    }
    if (!lines.empty()) PutLines(out_, lines);
    PutEmpty(out_, PK_END);

    SendStatus();
    SendGalaxy();
    SendNotes();
}

void Relay::SendStatus() {
    const Ship& s = battle_.Ships()[size_t(slot_)];
    // Percent of the class's maximum, capped at 127 rather than 100, so a value above the maximum
    // still shows: 50 of 85 gives 58. A maximum of 0 counts as 1 to avoid dividing by zero.
    const auto pct = [](int v, int max) { return std::clamp(v * 100 / std::max(max, 1), 0, 127); };
    StatusRec r{};
    r.shield = pct(s.shield, ShipInfoTable[s.cls][STATUS_SHIELD]);
    r.damage = pct(s.damage, ShipInfoTable[s.cls][STATUS_DAMAGE]);
    r.fuel = pct(s.fuel, ShipInfoTable[s.cls][STATUS_FUEL]);
    r.armyBox = std::min(7u, s.kills / 100);
    r.warp = std::min(15, s.speed);
    r.wtemp = std::min(15, s.wtemp / 10);
    r.etemp = std::min(15, s.etemp / 10);
    r.alert = battle_.Alert(slot_);
    r.beam = s.beam;
    r.repair = s.repairing;
    r.tractor = s.tractor >= 0;
    r.lock = s.lockShip >= 0 || s.lockPlanet >= 0;
    r.armies = std::min(31, s.armies);
    PutStatus(out_, r);
}

void Relay::SendGalaxy() {
    const bool full = std::exchange(fullRefresh_, false);
    if (full) {
        std::vector<GPlanetRec> recs;
        for (const Planet& p : battle_.Planets())
            recs.push_back({Battle::ToGalactic(p.x), Battle::ToGalactic(p.y),
                            (p.armies > 4 ? 1 : 0) | (p.repair ? 2 : 0) | (p.fuel ? 4 : 0), p.owner});
        PutGPlanets(out_, recs);
    }
    // The full packet only adds flag bits, so deltas set the exact four.
    const uint64_t changed = full ? (uint64_t(1) << PlanetCount) - 1 : changedPlanets_;
    changedPlanets_ = 0;
    std::vector<PlanetDeltaRec> deltas;
    for (int i = 0; i < PlanetCount; ++i) {
        if (!(changed & (uint64_t(1) << i))) continue;
        const Planet& p = battle_.Planets()[size_t(i)];
        // Unlike in the tactical planets, bit 1 means more than 4 armies and agri has bit 8: 5
        // armies, fuel and agri give 1 + 4 + 8 = 13.
        deltas.push_back({i, p.owner, (p.armies > 4 ? 1 : 0) | (p.repair ? 2 : 0) | (p.fuel ? 4 : 0) | (p.agri ? 8 : 0)});
    }
    if (!deltas.empty()) PutPlanetDeltas(out_, deltas);

    std::vector<GShipRec> ships;
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& s = battle_.Ships()[size_t(i)];
        if (s.alive) ships.push_back({Battle::ToGalactic(s.x), Battle::ToGalactic(s.y), s.cloaked, i, s.race});
    }
    PutGShips(out_, ships);

    // Departures go before player lines, so a slot left and taken again since the last update ends
    // with its new player.
    if (uint32_t left = std::exchange(leftSlots_, 0)) PutDeadPlayers(out_, left);
    uint32_t players = std::exchange(changedPlayers_, 0) | (full ? AllSlots : 0);
    listCursor_ = (listCursor_ + 1) % SlotCount;
    players |= 1u << listCursor_;  // one line refreshed per update
    // With the list off the changes are dropped for good; CP_PLAYERLIST makes up for it by sending
    // all slots when it turns the list on.
    if (playerList_) SendPlayers(players);
}

void Relay::SendPlayers(uint32_t slots) {
    for (int i = 0; i < SlotCount; ++i) {
        const Ship& s = battle_.Ships()[size_t(i)];
        if (!(slots & (1u << i)) || !s.present) continue;
        unsigned rank = std::min(8u, s.kills / 200);
        unsigned ratio = s.losses ? s.kills / s.losses : s.kills;
        PutPlayer(out_, {i, s.cls, int(rank), s.kills, s.wins, s.losses, ratio, ratio / 2, s.kills * 2, s.name});
    }
}

void Relay::SendNotes() {
    // The whole queue is taken out here, so a note held back by a filter is gone and does not
    // appear once the filter is lifted. A filter of 5 passes kinds 1 and 4.
    for (const Note& n : std::exchange(notes_, {})) {
        if (n.warning) {
            if (warnings_) PutText(out_, PK_WARNING, n.text);
        } else if (messageKinds_ & n.kind) {
            PutText(out_, PK_MSG, n.text);
        }
    }
}

}  // namespace elx
