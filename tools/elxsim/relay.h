// The relay phase: reads the client's packets and plays the battle back to
// it as entry, update, status, text and control packets.
#pragma once
#include "arena.h"
#include "battle.h"
#include "wire.h"

#include <cstdint>
#include <string>
#include <utility>

namespace elx {

struct RelayOptions {
    uint32_t seed = 1;
    int bots = 15;
    int dieAfterMs = 0;  // practice switch: the player's ship explodes after this long in play
};

class Relay {
public:
    // Plays in the arena's battle, under a name no other relay there has.
    Relay(const RelayOptions& options, Arena& arena, const std::string& playerName, uint32_t now);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    void Feed(const uint8_t* bytes, size_t n, uint32_t now);
    void Tick(uint32_t now);
    // The quit packets have gone out: the shell has the line again.
    bool Finished() const { return phase_ == Phase::Done; }
    // It finished because no race and ship were chosen in time.
    bool TimedOut() const { return timedOut_; }
    Bytes TakeOutput() { return std::exchange(out_, {}); }
    const std::string& Name() const { return name_; }
    // The arena's news: this relay keeps what concerns its player.
    void Absorb(const Changes& changes);

private:
    enum class Phase { Entry, Play, Dying, Dead, Done };

    size_t ParseOne(const uint8_t* p, size_t n, uint32_t now);
    void OnEntry(uint8_t choice, uint32_t now);
    void OnKey(uint8_t key, bool aimed, int window, int x, int y);
    void Quit();
    void StartPlay(uint32_t now);
    void SendEntry();
    void SendUpdate();
    void SendGalaxy();
    void SendPlayers(uint32_t slots);
    void SendStatus();

    void Leave();
    void SendNotes();

    RelayOptions options_;
    Arena& arena_;
    Battle& battle_;
    std::string name_;
    int slot_ = -1;               // the player's ship, kept from one life to the next
    Phase phase_ = Phase::Entry;
    Bytes out_;
    Bytes pending_;               // client bytes of an unfinished packet
    int lastClass_ = 2;           // a race click names no class: keep the last one
    std::vector<Note> notes_;     // for this player, not sent yet
    uint64_t changedPlanets_ = 0;
    uint32_t leftSlots_ = 0, changedPlayers_ = 0;
    bool fullRefresh_ = false;
    uint32_t nextEntry_, nextUpdate_ = 0, phaseStart_ = 0;
    int entriesSent_ = 0;         // in this choice of race and ship
    bool timedOut_ = false;
    int rate_ = 5;                // updates a second
    bool warnings_ = true, playerList_ = true, udp_ = true;
    int messageKinds_ = 15;
    int listCursor_ = 0;
};

}  // namespace elx
