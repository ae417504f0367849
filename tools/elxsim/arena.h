// One battle for the relays that share it: stepped on the clock, and what
// happens in it handed to each relay. A server keeps one for every line; a
// single line gets its own each time the relay starts.
#pragma once
#include "battle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace elx {

class Relay;

// The clock arenas and lines run on, in milliseconds.
uint32_t MonotonicMs();
// `now` has reached `when`, across the clock's wrap.
inline bool Later(uint32_t now, uint32_t when) { return int32_t(now - when) >= 0; }

class Arena {
public:
    // With `playersReplaceBots`, `bots` is the number of ships kept filled:
    // each player flies in place of a bot. Otherwise the bots fly beside the player.
    Arena(uint32_t seed, int bots, bool playersReplaceBots, uint32_t now);

    Battle& battle() { return battle_; }
    const Battle& battle() const { return battle_; }
    // Steps the battle when its time has come and hands out what changed.
    void Tick(uint32_t now);
    void Dispatch();

    // A relay joins with the name it was given; it plays under the name
    // returned, which no other relay here uses.
    std::string Enter(Relay* relay, const std::string& name);
    void Exit(Relay* relay);

private:
    struct Seat { Relay* relay; std::string name; };
    bool Taken(const std::string& name) const;

    Battle battle_;
    int bots_;
    bool playersReplaceBots_;
    uint32_t lastStep_;
    std::vector<Seat> seats_;
};

}  // namespace elx
