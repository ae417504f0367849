// The relay phase on a clock of the test's own: the time to choose a race and
// ship runs out after the client's countdown has reached 0.
#include "relay_line.h"
#include "tools/elxsim/relay.h"

#include <gtest/gtest.h>

using namespace relaytest;

namespace {

enum : int { ENTRY = 18, QUIT = 19 };

// What the relay sends from `from` to `to` milliseconds, ticked every 100.
std::string Sent(elx::Relay& relay, uint32_t from, uint32_t to) {
    std::string out;
    for (uint32_t t = from; t < to; t += 100) {
        relay.Tick(t);
        elx::Bytes b = relay.TakeOutput();
        out.append(b.begin(), b.end());
    }
    return out;
}

TEST(RelayEntryTime, AfterTheHundredAndTwentiethEntryThePlayerIsBackAtTheTerminal) {
    elx::Arena arena(1, 4, false, 0);
    elx::Relay relay({}, arena, "pilot", 0);
    // The client's countdown starts at 120 and goes down one a packet.
    std::vector<Packet> waited = Packets(Sent(relay, 0, 119'500));
    EXPECT_EQ(CountType(waited, ENTRY), 120);
    EXPECT_EQ(CountType(waited, QUIT), 0);
    EXPECT_FALSE(relay.Finished());
    std::vector<Packet> up = Packets(Sent(relay, 119'500, 121'000));
    EXPECT_EQ(CountType(up, ENTRY), 0) << "no entry packet takes the count below 0";
    EXPECT_EQ(CountType(up, QUIT), 4) << "four quit packets take the client back to the terminal";
    EXPECT_TRUE(relay.Finished());
}

}  // namespace
