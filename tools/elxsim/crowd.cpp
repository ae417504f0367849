// elxcrowd: a crowd of scripted players for a load run of the practice
// server. They log in, ask for an update rate and fly and fire about; once
// all are in play, each one's update rate over the run is measured.
#include "player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LoginMs = 20000;
constexpr uint32_t ActEveryMs = 700;
constexpr double Tolerance = 0.95;  // of the requested rate

// A course, a speed and a shot or two at random points of the tactical view.
void Act(elxplay::Player& p, std::mt19937& rng) {
    // Both ends are inclusive, so 0 to 374 covers the 375 pixels of TacSize.
    std::uniform_int_distribution<int> pixel(0, 374);
    p.Send(elxplay::KeyXY('k', pixel(rng), pixel(rng)));
    // Picks one of the keys '2' to '6'.
    p.Send(elxplay::Key(char('2' + rng() % 5)));
    p.Send(elxplay::KeyXY('t', pixel(rng), pixel(rng)));
    if (rng() % 3 == 0) p.Send(elxplay::KeyXY('p', pixel(rng), pixel(rng)));
}

// Pumps every player for ms; the act of each comes round on its own clock.
void Run(std::vector<std::unique_ptr<elxplay::Player>>& crowd, uint32_t ms, bool acting, std::mt19937& rng,
         const std::vector<uint8_t>& rateRequest) {
    // NowMs is a 32-bit count that can wrap. The loop therefore tests the signed difference to the
    // end time, which stays right across the wrap for runs shorter than about 24 days.
    const uint32_t end = elxplay::NowMs() + ms;
    std::vector<uint32_t> nextAct(crowd.size(), elxplay::NowMs());
    // Starts out false in each Run, so a player asks for the rate once in the login run and once
    // more in the measured one, as soon as it is in play.
    std::vector<bool> asked(crowd.size(), false);
    while (int32_t(elxplay::NowMs() - end) < 0) {
        // Built afresh on each pass, so a line that has closed drops out of the wait.
        std::vector<pollfd> fds;
        for (const auto& p : crowd)
            if (!p->Closed()) fds.push_back({p->fd(), POLLIN, 0});
        // Waits at most 10 ms, so the clocks below keep moving when no data comes. The result is
        // not read, as every player is pumped anyway.
        poll(fds.data(), fds.size(), 10);
        const uint32_t now = elxplay::NowMs();
        for (size_t i = 0; i < crowd.size(); ++i) {
            elxplay::Player& p = *crowd[i];
            p.Pump(now);
            if (!p.Playing()) continue;
            if (!asked[i]) p.Send(rateRequest), asked[i] = true;
            if (acting && int32_t(now - nextAct[i]) >= 0) {
                Act(p, rng);
                // The next act is 700 to 899 ms away; the random part keeps the players from
                // acting in step.
                nextAct[i] = now + ActEveryMs + rng() % 200;
            }
        }
        // The login run ends early once all are in play; the measured run lasts its full time.
        if (!acting && std::all_of(crowd.begin(), crowd.end(), [](const auto& p) { return p->Playing(); })) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: elxcrowd HOST PORT PLAYERS SECONDS [RATE 1..5, default 5]\n");
        return 2;
    }
    const std::string host = argv[1];
    const int port = std::atoi(argv[2]), players = std::atoi(argv[3]), seconds = std::atoi(argv[4]);
    const int rate = argc > 5 ? std::clamp(std::atoi(argv[5]), 1, 5) : 5;
    // A fixed seed repeats the same sequence of random draws from run to run.
    std::mt19937 rng(7);
    std::vector<std::unique_ptr<elxplay::Player>> crowd;
    for (int i = 0; i < players; ++i) {
        crowd.push_back(std::make_unique<elxplay::Player>("pilot" + std::to_string(i + 1), i % 4, 8));
        if (!crowd.back()->Connect(host, port)) {
            std::fprintf(stderr, "elxcrowd: cannot connect to %s:%d\n", host.c_str(), port);
            return 1;
        }
    }
    // The second byte falls as the rate rises: rate 5 sends 4, rate 1 sends 8.
    const std::vector<uint8_t> rateRequest{0x07, uint8_t(9 - rate)};
    Run(crowd, LoginMs, false, rng, rateRequest);
    const int playing = int(std::count_if(crowd.begin(), crowd.end(), [](const auto& p) { return p->Playing(); }));
    if (playing < players) {
        std::fprintf(stderr, "elxcrowd: only %d of %d players got into the battle\n", playing, players);
        return 1;
    }

    std::vector<int> updates0;
    std::vector<uint32_t> played0;
    const uint32_t start = elxplay::NowMs();
    // Takes each player's counts as a baseline, so updates received during login stay out of the
    // result.
    for (auto& p : crowd) {
        updates0.push_back(p->updates);
        played0.push_back(p->PlayedMs(start));
        p->longestGapMs = 0;
    }
    Run(crowd, uint32_t(seconds) * 1000, true, rng, rateRequest);
    const uint32_t end = elxplay::NowMs();

    double lowest = 1e9, sum = 0;
    uint32_t worstGap = 0;
    int closed = 0;
    for (size_t i = 0; i < crowd.size(); ++i) {
        const elxplay::Player& p = *crowd[i];
        const uint32_t played = p.PlayedMs(end) - played0[i];
        // For example, 300 updates in 60000 ms played give 5.0 a second. A player with no time in
        // play counts as 0, which pulls the lowest rate down and fails the run.
        const double r = played ? (p.updates - updates0[i]) * 1000.0 / played : 0;
        lowest = std::min(lowest, r);
        sum += r;
        worstGap = std::max(worstGap, p.longestGapMs);
        closed += p.Closed();
    }
    // The slowest player decides, not the mean: at rate 5 each needs at least 4.75 updates a
    // second, and a single lost line fails the run.
    const bool held = closed == 0 && lowest >= rate * Tolerance;
    std::printf("players %d, %d s, requested %d updates/s: lowest %.2f, mean %.2f, longest gap %u ms, lines lost %d: %s\n",
                players, seconds, rate, lowest, sum / players, worstGap, closed, held ? "held" : "NOT held");
    return held ? 0 : 1;
}
