/*
 * Steps one shared battle in fixed ticks against a millisecond clock, then hands what changed to
 * each seated relay.
 */
#include "arena.h"

#include "relay.h"

#include <algorithm>
#include <time.h>

namespace elx {

namespace {

constexpr size_t LongestName = 16;
constexpr int MostStepsAtOnce = 50;

}  // namespace

uint32_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

Arena::Arena(uint32_t seed, int bots, bool playersReplaceBots, uint32_t now)
    : battle_(seed, bots), bots_(bots), playersReplaceBots_(playersReplaceBots), lastStep_(now) {}

void Arena::Tick(uint32_t now) {
    // lastStep_ moves by TickMs and not to now, so leftover milliseconds count toward the next
    // call.
    for (int steps = 0; Later(now, lastStep_ + TickMs) && steps < MostStepsAtOnce; ++steps) {
        lastStep_ += TickMs;
        if (playersReplaceBots_) battle_.SetBots(bots_ - battle_.Players());
        battle_.Step();
    }
    if (Later(now, lastStep_ + TickMs)) lastStep_ = now;  // a long stall is not caught up
    Dispatch();
}

void Arena::Dispatch() {
    // Taking the changes empties the battle's record, so it is done once for all the relays; a
    // second take would find nothing.
    Changes changes = battle_.TakeChanges();
    for (const Seat& s : seats_) s.relay->Absorb(changes);
}

bool Arena::Taken(const std::string& name) const {
    return std::any_of(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.name == name; });
}

std::string Arena::Enter(Relay* relay, const std::string& name) {
    std::string unique = name;
    // A second "Bob" becomes "Bob2"; a long name is cut so that name and number fit in 16
    // characters.
    for (int n = 2; Taken(unique); ++n) {
        const std::string suffix = std::to_string(n);
        unique = name.substr(0, LongestName - suffix.size()) + suffix;
    }
    seats_.push_back({relay, unique});
    return unique;
}

void Arena::Exit(Relay* relay) {
    std::erase_if(seats_, [relay](const Seat& s) { return s.relay == relay; });
}

}  // namespace elx
