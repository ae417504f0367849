// elxsim --listen as a server: several scripted players on TCP and WebSocket
// lines in one battle, beside lines that say nothing or stop reading.
#include "relay_line.h"
#include "web_client.h"
#include "tools/elxsim/player.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

using elxplay::Player;
using relaytest::Listening;

namespace {

// A slot number indexes this string to give the address a message is sent to: slot 3 is '3', slot
// 10 is 'a' and slot 23, the last, is 'n'. The letters are lower case, so none collides with 'A',
// which the tests use to reach everyone.
const char ShipLetters[] = "0123456789abcdefghijklmn";

// Pumps the players until `done` holds or ms pass; the result of `done`.
bool PumpUntil(const std::vector<Player*>& players, const std::function<bool()>& done, int ms) {
    // The 32-bit clock may wrap, so the deadline is compared by signed difference and never
    // directly. With now at 0xFFFFFFF0 and ms at 100 the deadline becomes 0x54, yet the difference
    // is still -100 and the loop goes on.
    const uint32_t deadline = elxplay::NowMs() + uint32_t(ms);
    // The condition is tested before the clock, so what the last round brought in still counts,
    // and a condition that holds already succeeds even with ms at 0.
    while (!done()) {
        if (int32_t(elxplay::NowMs() - deadline) >= 0) return false;
        std::vector<pollfd> fds;
        for (Player* p : players)
            if (!p->Closed()) fds.push_back({p->fd(), POLLIN, 0});
        // The wait is capped at 20 ms because `done` may depend on things no player's socket
        // reports, such as the server's log or a bridge. With every player closed the list is
        // empty and this is a plain sleep.
        poll(fds.data(), fds.size(), 20);
        // Every player is pumped, not just those with input, so each gets the current time at
        // least once a round.
        for (Player* p : players) p->Pump(elxplay::NowMs());
    }
    return true;
}

// The condition never holds, so this runs for the whole time.
void Pump(const std::vector<Player*>& players, int ms) { PumpUntil(players, [] { return false; }, ms); }

// The slot under which the viewer lists that name, or -1. Callers check the sign before they shift
// by it or index with it.
int SlotOf(const Player& viewer, const std::string& name) {
    for (const auto& [slot, n] : viewer.names)
        if (n == name) return slot;
    return -1;
}

// Looks for the text anywhere inside each message received so far, so whatever surrounds it does
// not matter.
bool Heard(const Player& p, const std::string& text) {
    return std::any_of(p.messages.begin(), p.messages.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// A raw TCP line that sends nothing; what it reads within ms, and whether
// the server closed it by then.
struct Silent {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    explicit Silent(int port) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(uint16_t(port));
        connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    ~Silent() { close(fd); }
    // Bytes are added to `got`, which the caller clears between uses. A reset counts as closed
    // just as an orderly end does; running out of time gives false.
    bool ClosedWithin(int ms, std::string& got) {
        const uint32_t deadline = elxplay::NowMs() + uint32_t(ms);
        for (;;) {
            // The time left is worked out anew for each chunk, so a server that keeps talking
            // cannot stretch the wait. Past the deadline the unsigned difference turns negative as
            // an int.
            const int left = int(deadline - elxplay::NowMs());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) return false;
            char buf[512];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return true;
            got.append(buf, size_t(n));
        }
    }
};

}  // namespace

TEST(RelayServer, PlayersShareOneBattleAndMessagesReachOnlyTheirAddress) {
    Listening server({"--bots", "6"});
    ASSERT_GT(server.port, 0);
    Player alice("alice", 0, 8), bob("bob", 0, 4), twin("alice", 0, 0);
    for (Player* p : {&alice, &bob, &twin}) ASSERT_TRUE(p->Connect("127.0.0.1", server.port));
    const std::vector<Player*> all{&alice, &bob, &twin};
    ASSERT_TRUE(PumpUntil(all, [&] { return alice.Playing() && bob.Playing() && twin.Playing(); }, 8000))
        << "alice saw: " << alice.DialogueText();

    // Each sees the other in the player list and, near the same home, in the tactical view.
    auto seeEachOther = [&] {
        // Slots are looked up again at each call because the lists fill while the players are
        // pumped. The sign checks come first, since shifting by -1 is undefined; `>>` binds
        // tighter than `&`, so bit a of the mask is what is tested.
        const int a = SlotOf(bob, "alice"), b = SlotOf(alice, "bob");
        return a >= 0 && b >= 0 && (bob.shipsSeen >> a & 1) && (alice.shipsSeen >> b & 1);
    };
    ASSERT_TRUE(PumpUntil(all, seeEachOther, 5000));
    EXPECT_EQ(SlotOf(bob, "alice"), alice.ownSlot);
    EXPECT_EQ(SlotOf(alice, "bob"), bob.ownSlot);
    EXPECT_TRUE(PumpUntil(all, [&] { return SlotOf(bob, "alice2") == twin.ownSlot; }, 5000))
        << "a second alice plays as alice2";
    EXPECT_TRUE(PumpUntil(all, [&] { return bob.names.size() == 6; }, 5000))
        << "six ships kept filled: three players and three bots; " << bob.names.size() << " listed";

    alice.Send(elxplay::Message(ShipLetters[bob.ownSlot], "meet at the core"));
    alice.Send(elxplay::Message('A', "hello everyone"));
    // A fixed wait, not one that ends when bob has heard: the test must also give a stray copy
    // time to reach twin.
    Pump(all, 1500);
    EXPECT_TRUE(Heard(bob, "meet at the core"));
    EXPECT_FALSE(Heard(twin, "meet at the core")) << "a message to one slot reaches no one else";
    EXPECT_TRUE(Heard(alice, "meet at the core"))
        << "the sender sees what went out: " << ::testing::PrintToString(alice.messages);
    for (Player* p : all) EXPECT_TRUE(Heard(*p, "hello everyone"));
}

TEST(RelayServer, ARawAndAWebSocketPlayerShareOneBattle) {
    Listening server({"--bots", "4"});
    ASSERT_GT(server.port, 0);
    webtest::WsBridge bridge;
    ASSERT_TRUE(bridge.Open(server.port, "Origin: http://127.0.0.1:" + std::to_string(server.port) + "\r\n"));
    Player alice("alice", 0, 8), bob("bob", 1, 4);
    ASSERT_TRUE(alice.Connect("127.0.0.1", server.port));
    // The connection completes in the listener's queue; the bridge accepts it at its first Pump,
    // inside PumpUntil below.
    ASSERT_TRUE(bob.Connect("127.0.0.1", bridge.port()));
    const std::vector<Player*> both{&alice, &bob};
    // Wraps a condition so that each test of it also moves the bridge's bytes. `done` is copied,
    // since the returned lambda outlives the parameter.
    auto bridged = [&](const std::function<bool()>& done) {
        return [&, done] {
            bridge.Pump();
            return done();
        };
    };
    ASSERT_TRUE(PumpUntil(both, bridged([&] { return alice.Playing() && bob.Playing(); }), 8000))
        << "bob saw: " << bob.DialogueText();
    EXPECT_TRUE(PumpUntil(both, bridged([&] {
        return SlotOf(alice, "bob") == bob.ownSlot && SlotOf(bob, "alice") == alice.ownSlot;
    }), 5000)) << "each lists the other";

    alice.Send(elxplay::Message(ShipLetters[bob.ownSlot], "over the web"));
    bob.Send(elxplay::Message('A', "back over tcp"));
    EXPECT_TRUE(PumpUntil(both, bridged([&] { return Heard(bob, "over the web") && Heard(alice, "back over tcp"); }), 3000));
}

TEST(RelayServer, SilentAndStalledLinesDoNotHoldUpThePlayers) {
    Listening server({"--bots", "4", "--max-players", "3", "--login-timeout", "3", "--queue-limit", "4096"});
    ASSERT_GT(server.port, 0);
    // Connects before the players and so takes a seat: with alice and bob the three seats are
    // full, and `extra` below is the fourth line.
    Silent idle(server.port);
    Player alice("alice", 1, 8), bob("bob", 2, 8);
    for (Player* p : {&alice, &bob}) ASSERT_TRUE(p->Connect("127.0.0.1", server.port));
    const std::vector<Player*> both{&alice, &bob};
    ASSERT_TRUE(PumpUntil(both, [&] { return alice.Playing() && bob.Playing(); }, 8000));

    Silent extra(server.port);
    std::string got;
    EXPECT_TRUE(extra.ClosedWithin(2000, got));
    EXPECT_NE(got.find("server full"), std::string::npos) << got;

    // The silent line is still there; the players' updates keep their pace.
    const int before = alice.updates + bob.updates;
    Pump(both, 2000);
    // At 5 updates a second, 2 seconds give about 10 for each player, 20 together; 16 leaves room
    // for a slow machine.
    EXPECT_GE(alice.updates + bob.updates - before, 2 * 8) << "about 5 updates a second each";
    EXPECT_LT(std::max(alice.longestGapMs, bob.longestGapMs), 1000u);

    // Without this the text sent to `extra` would be mixed with what the idle line reads.
    got.clear();
    EXPECT_TRUE(idle.ClosedWithin(3000, got)) << "closed after the login timeout";
    EXPECT_NE(got.find("NO CARRIER"), std::string::npos) << got;

    // A player in the freed seat who stops reading is dropped; the others go on.
    Player slow("slow", 3, 8);
    ASSERT_TRUE(slow.Connect("127.0.0.1", server.port, 2048));
    std::vector<Player*> three{&alice, &bob, &slow};
    ASSERT_TRUE(PumpUntil(three, [&] { return slow.Playing(); }, 5000));
    slow.StopReading();
    const uint32_t start = elxplay::NowMs();
    const int atStall = alice.updates + bob.updates;
    // Gaps from before the stall must not count in the last check.
    alice.longestGapMs = bob.longestGapMs = 0;
    std::string log;
    // Only alice and bob are pumped from here on, so nothing reads for slow while its keys still
    // go out.
    ASSERT_TRUE(PumpUntil(both, [&] {
        for (int i = 0; i < 10; ++i) slow.Send(elxplay::Key('o'));  // each key earns it a warning
        // The log is gathered across reads, so a line that arrives in two pieces is still found.
        log += server.line.read(1);
        return log.find("dropped a line that stopped reading") != std::string::npos;
    }, 30000)) << log;
    // At least a second is assumed, so a quick drop neither divides by zero nor inflates the rate.
    // For example, 100 updates in 10000 ms give 10 a second, against the 8 asked of the two
    // together.
    const uint32_t stalled = std::max<uint32_t>(elxplay::NowMs() - start, 1000);
    EXPECT_TRUE(PumpUntil(both, [&] { return SlotOf(alice, "slow") < 0; }, 3000)) << "the slot was given up";
    EXPECT_GE((alice.updates + bob.updates - atStall) * 1000 / int(stalled), 2 * 4);
    EXPECT_LT(std::max(alice.longestGapMs, bob.longestGapMs), 1000u);
}
