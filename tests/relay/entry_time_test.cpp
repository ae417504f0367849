// The relay phase on a clock of the test's own: the time to choose a race and
// ship runs out after the client's countdown has reached 0, and the shell
// says why the player is back.
#include "relay_line.h"
#include "tools/elxsim/host.h"

#include <gtest/gtest.h>

using namespace relaytest;

namespace {

enum : int { ENTRY = 18, QUIT = 19 };

// What the host sends from `from` to `to` milliseconds, ticked every 100.
std::string Sent(elx::Host& host, uint32_t from, uint32_t to) {
    std::string out;
    for (uint32_t t = from; t < to; t += 100) {
        host.Tick(t);
        elx::Bytes b = host.TakeOutput();
        out.append(b.begin(), b.end());
    }
    return out;
}

void Type(elx::Host& host, const std::string& text, uint32_t now) {
    host.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now);
}

TEST(RelayEntryTime, AfterTheHundredAndTwentiethEntryThePlayerIsBackAtTheShell) {
    elx::HostOptions options;
    options.relay.bots = 4;
    elx::Host host(options, 0);
    Type(host, "ATDT5550123\r\npilot\rsecret\relx\r", 0);
    const std::string started = Sent(host, 0, 100);
    ASSERT_NE(started.find("$ elx"), std::string::npos) << "at the shell, the relay started";
    // The client's countdown starts at 120 and goes down one a packet.
    std::vector<Packet> waited = Packets(started + Sent(host, 100, 119'600));
    EXPECT_EQ(CountType(waited, ENTRY), 120);
    EXPECT_EQ(CountType(waited, QUIT), 0);
    const std::string up = Sent(host, 119'600, 121'000);
    EXPECT_EQ(CountType(Packets(up), ENTRY), 0) << "no entry packet takes the count below 0";
    EXPECT_EQ(CountType(Packets(up), QUIT), 4) << "four quit packets take the client back to the terminal";
    EXPECT_NE(up.find("\r\nelx: no race and ship chosen in time\r\n$ "), std::string::npos);
    EXPECT_TRUE(host.InDialogue());
}

}  // namespace
