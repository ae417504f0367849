// The practice relay from the outside: its modem and host dialogue, and the
// packets it speaks in the relay phase, read off a real pseudo-terminal.
#include "relay_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace relaytest;

namespace {

enum : int {
    GSHIP = 0, GPLANET = 2, SHIP = 3, TORP = 5, LINE = 7, MSG = 8, WARN = 9, BEGIN = 10, END = 11, PLIST = 12,
    STATUS = 13, ACK = 15, DEAD = 16, ENTRY = 18, QUIT = 19,
};
// 0xF2 is 0xE0 + ENTRY (18), and 3 is the body length.
const std::string EntryHeader("\xF2\x03", 2);

std::vector<uint8_t> Key(char k) { return {0x05, uint8_t(k & 0x7F)}; }
// Packs two nine-bit coordinates into three bytes: the top seven bits of x, then its low two with
// the top six of y, then the low three of y in the high bits. For x 300 and y 187 the bytes are
// 75, 23 and 96.
std::vector<uint8_t> KeyXY(char k, int x, int y) {
    return {0x01, uint8_t(k), uint8_t((x & 0x1FC) / 4), uint8_t((x & 3) * 64 + (y & 0x1F8) / 8), uint8_t((y & 7) * 32)};
}
// The race takes the top three bits and the code the low five, so Entry(2, 8) sends 72.
std::vector<uint8_t> Entry(int race, int code) { return {0x00, uint8_t(race * 32 + code)}; }
std::vector<uint8_t> Request(uint8_t code, uint8_t value) { return {code, value}; }
// The text ends at the 0x04 byte and carries no length, so it must not hold that byte itself.
std::vector<uint8_t> Message(char address, const std::string& text) {
    std::vector<uint8_t> m{0x02, uint8_t(address)};
    for (char c : text) m.push_back(uint8_t(c));
    m.push_back(0x04);
    return m;
}

struct OwnShip { bool found = false; int race = -1, cls = -1, shield = 0, cloaked = 0; };

// The player's record in the last ship packet that holds one.
OwnShip LastOwnShip(const std::vector<Packet>& ps) {
    OwnShip own;
    for (const Packet& p : ps)
        for (size_t r = 0; p.type == SHIP && r + 5 <= p.body.size(); r += 5) {
            const uint8_t* b = p.body.data() + r;
            // Records are five bytes each; bit 1 of the third byte marks the player's own, and
            // other ships are passed over.
            if (!(b[2] & 2)) continue;
            // The image number has nine bits, 96 images to a race and 16 to a class: 128 gives
            // race 1 and class 2.
            int image = ((b[3] & 1) << 8) | b[4];
            own = {true, image / 96, image % 96 / 16, b[2] & 1, (b[2] >> 2) & 1};
        }
    return own;
}

// All four stay -1 when no status packet of six bytes was seen, so a check against 0 cannot pass
// by accident.
struct Gauges { int shield, damage, fuel, warp; };
Gauges LastStatus(const std::vector<Packet>& ps) {
    Gauges g{-1, -1, -1, -1};
    for (const Packet& p : ps)
        if (p.type == STATUS && p.body.size() == 6) {
            const uint8_t* b = p.body.data();
            // Shield, damage and fuel are seven-bit values laid end to end across byte borders.
            // The bytes C8 03 20 50 give shield 100, damage 0, fuel 100 and warp 5.
            g = {b[0] >> 1, ((b[0] & 1) << 6) | (b[1] >> 2), ((b[1] & 3) << 5) | (b[2] >> 3), b[3] >> 4};
        }
    return g;
}

bool AnyTextContains(const std::vector<Packet>& ps, int type, const std::string& what) {
    auto texts = Texts(ps, type);
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(what) != std::string::npos; });
}

// Relay started directly, the choice made and acknowledged.
RelayLine Playing(std::vector<std::string> args, int race = 2, int code = 8) {
    args.insert(args.begin(), "--relay");
    RelayLine line(args);
    // Uses EXPECT because the fatal ASSERT macros need a function returning void; after a failure
    // the line is still returned and the test goes on.
    EXPECT_NE(line.readUntil(EntryHeader, 3000).find(EntryHeader), std::string::npos);
    line.send(Entry(race, code));
    // Waits for EF 00, an acknowledgement with an empty body. The '\0' is added as a char because
    // a string literal would end at it.
    EXPECT_EQ(CountType(Packets(line.readUntil(std::string(1, char(0xEF)) + '\0', 3000)), ACK), 1);
    return line;
}

// A failed ASSERT leaves only this function, so the calling test carries on after it.
void LogIn(RelayLine& line, const std::string& name) {
    line.send("ATDT5550123\r\n");
    ASSERT_NE(line.readUntil("login: ", 3000).find("CONNECT"), std::string::npos);
    line.send(name + "\r");
    ASSERT_NE(line.readUntil("Password: ", 3000).find("Password: "), std::string::npos);
    line.send("hunter2\r");
    ASSERT_EQ(line.readUntil("$ ", 3000).find("hunter2"), std::string::npos) << "the password must not echo";
}

}  // namespace

// A refused command line says what was wrong first; --help is no failure.
TEST(RelayCommandLine, RefusalsSayWhatWasWrongAndHelpIsNoFailure) {
    struct Case {
        const char* args;
        int status;
        const char* firstLine;
    };
    const Case cases[] = {
        {"--bots 30", 2, "elxsim: --bots does not take '30' (its values are below)"},
        {"--seed x", 2, "elxsim: --seed does not take 'x' (its values are below)"},
        {"--bogus", 2, "elxsim: unknown option '--bogus'"},
        {"--relay --bots", 2, "elxsim: --bots needs a value"},
        {"--help", 0, "usage: elxsim [--relay]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // stdout is thrown away: what a refusal says goes to stderr, --help to stdout.
        const std::string redirect = c.status == 0 ? " 2>/dev/null" : " 2>&1 >/dev/null";
        // The order in the refusal redirect counts: stderr is pointed at the pipe before stdout is
        // dropped. The timeout ends a run that hangs, and /dev/null keeps it off the test's own
        // input.
        FILE* p = popen(("timeout 10 " QBX_BIN_DIR "/elxsim " + std::string(c.args) + redirect + " </dev/null").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[200] = "";
        if (!std::fgets(line, sizeof line, p)) line[0] = '\0';
        // Reads to the end so that the program is not stopped by a closed pipe, which would change
        // its exit status.
        while (std::fgetc(p) != EOF) {
        }
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        // rfind from position 0 tests for a prefix only, so the rest of the line may differ.
        EXPECT_EQ(std::string(line).rfind(c.firstLine, 0), 0u) << line;
    }
}

TEST(RelayDialogue, ModemLoginShellAndHangUp) {
    RelayLine line({"--bots", "4"});
    ASSERT_TRUE(line.ok());
    line.send("AT\r");
    EXPECT_NE(line.readUntil("OK\r\n", 3000).find("OK\r\n"), std::string::npos);
    line.send("ATZ\r");
    EXPECT_NE(line.readUntil("OK\r\n", 3000).find("OK\r\n"), std::string::npos);
    LogIn(line, "pilot");
    line.send("ls -l\r");
    EXPECT_NE(line.readUntil("$ ", 3000).find("ls: command not found"), std::string::npos);
    line.send("exit\r");
    EXPECT_NE(line.readUntil("NO CARRIER", 3000).find("NO CARRIER"), std::string::npos);
    line.send("AT\r");
    EXPECT_NE(line.readUntil("OK\r\n", 3000).find("OK\r\n"), std::string::npos) << "back in the modem state";

    // The login name becomes the player's name.
    LogIn(line, "pilot");
    line.send("elx\r");
    auto ps = Packets(line.read(1300));
    ASSERT_GE(CountType(ps, ENTRY), 1);
    for (const Packet& p : ps)
        if (p.type == ENTRY) {
            ASSERT_EQ(p.body.size(), 3u);
            // Four counts of four bits each. Their sum is the four bots, as the player has not yet
            // chosen a side.
            int players = (p.body[0] >> 4) + (p.body[0] & 15) + (p.body[1] >> 4) + (p.body[1] & 15);
            EXPECT_EQ(players, 4);
            EXPECT_EQ(p.body[2] >> 4, 15) << "all races open";
        }
    line.send(Entry(0, 4));
    ps = Packets(line.read(1500));
    EXPECT_EQ(CountType(ps, ACK), 1);
    EXPECT_TRUE(AnyTextContains(ps, PLIST, "pilot"));
}

TEST(RelayPlay, EntryRepeatsUntilAChoiceThenUpdatesAreBracketed) {
    RelayLine line({"--relay", "--bots", "6"});
    auto before = Packets(line.read(2300));
    EXPECT_GE(CountType(before, ENTRY), 2);
    EXPECT_EQ(CountType(before, BEGIN), 0);

    line.send(Entry(4, 8));  // over no race box: refused, the offer goes on
    before = Packets(line.read(1300));
    EXPECT_EQ(CountType(before, ACK), 0);
    EXPECT_GE(CountType(before, ENTRY), 1);

    line.send(Entry(1, 8));  // Romulan cruiser
    auto ps = Packets(line.read(1500));
    auto ack = std::find_if(ps.begin(), ps.end(), [](const Packet& p) { return p.type == ACK; });
    ASSERT_NE(ack, ps.end());
    // Looks only from the acknowledgement on, since entry packets sent before it are proper.
    EXPECT_EQ(CountType({ack, ps.end()}, ENTRY), 0);
    int updates = 0;
    bool inside = false;
    for (auto p = ack; p != ps.end(); ++p) {
        // True for types 3 to 7 and 21 to 23, the ones that must lie between BEGIN and END. The
        // check below works both ways: a SHIP outside the brackets fails, and so does a STATUS
        // inside them.
        const bool category = p->type >= 3 && p->type <= 7 ? p->type != MSG : p->type >= 21 && p->type <= 23;
        if (p->type == BEGIN) {
            EXPECT_FALSE(inside);
            inside = true;
        } else if (p->type == END) {
            EXPECT_TRUE(inside);
            inside = false;
            ++updates;
        } else {
            EXPECT_EQ(inside, category) << "packet type " << p->type;
        }
    }
    EXPECT_GE(updates, 5);
    OwnShip own = LastOwnShip(ps);
    ASSERT_TRUE(own.found);
    EXPECT_EQ(own.race, 1);
    EXPECT_EQ(own.cls, 2);
    for (const Packet& p : ps)
        if (p.type == GPLANET) {
            EXPECT_EQ(p.body.size(), 120u);
        }
    EXPECT_EQ(CountType(ps, GPLANET), 1);
    EXPECT_GE(LastStatus(ps).fuel, 90);
    EXPECT_EQ(LastStatus(ps).damage, 0);
}

TEST(RelayPlay, GameKeysActOnTheOwnShip) {
    RelayLine line = Playing({"--bots", "0"});
    line.send(Key('5'));
    line.send(Key('s'));
    // Only the last status and ship records count, so the long read leaves the ship time to reach
    // warp 5.
    auto ps = Packets(line.read(2500));
    EXPECT_EQ(LastStatus(ps).warp, 5);
    EXPECT_EQ(LastOwnShip(ps).shield, 1);

    line.send(KeyXY('t', 300, 187));
    ps = Packets(line.read(800));
    bool friendlyTorp = false;
    // Torpedo records are three bytes, and a clear low bit in the third marks a friendly one. One
    // such record is enough.
    for (const Packet& p : ps)
        for (size_t r = 0; p.type == TORP && r + 3 <= p.body.size(); r += 3) friendlyTorp |= !(p.body[r + 2] & 1);
    EXPECT_TRUE(friendlyTorp);

    line.send(KeyXY('p', 187, 60));
    EXPECT_GE(CountType(Packets(line.read(800)), LINE), 1) << "a phaser line";

    line.send(Key('c'));
    EXPECT_EQ(LastOwnShip(Packets(line.read(1500))).cloaked, 1);
}

TEST(RelayPlay, RequestsTakeEffect) {
    RelayLine line = Playing({"--bots", "2"});
    line.send(Request(0x07, 8));  // rate 1
    // Throws away updates sent around the change of rate, so that the next three seconds are
    // counted at the new one. Rate 1 should give about 3 updates and rate 5 about 15; the bounds
    // of 4 and 10 leave room for timing.
    line.read(1100);
    EXPECT_LE(CountType(Packets(line.read(3000)), BEGIN), 4);
    line.send(Request(0x07, 4));  // rate 5
    line.read(300);
    EXPECT_GE(CountType(Packets(line.read(3000)), BEGIN), 10);

    line.send(Key('o'));
    EXPECT_GE(CountType(Packets(line.read(800)), WARN), 1);
    // The same key drew a warning just before, so silence now shows that the request took effect.
    line.send(Request(0x0F, 0));
    line.send(Key('o'));
    EXPECT_EQ(CountType(Packets(line.read(800)), WARN), 0);

    line.send(Request(0x0E, 0));
    line.send(Message('A', "hello there"));
    EXPECT_FALSE(AnyTextContains(Packets(line.read(800)), MSG, "hello there"));
    // The second message has different words, so a late copy of the first cannot satisfy the
    // check.
    line.send(Request(0x0E, 1));
    line.send(Message('A', "hello again"));
    EXPECT_TRUE(AnyTextContains(Packets(line.read(800)), MSG, "->ALL  hello again"));

    line.send(Request(0x08, 0));
    line.read(300);
    EXPECT_EQ(CountType(Packets(line.read(1200)), PLIST), 0);
    line.send(Request(0x08, 1));
    // Three is the two bots plus the player.
    EXPECT_GE(CountType(Packets(line.read(800)), PLIST), 3);

    line.send(Request(0x0E, 4));
    // This request is a single byte without a value, so Request cannot build it.
    line.send(std::vector<uint8_t>{0x09});
    EXPECT_TRUE(AnyTextContains(Packets(line.read(800)), MSG, "statistics have been reset"));
}

TEST(RelayPlay, DeathSendsDeadThenEntryAgain) {
    RelayLine line = Playing({"--bots", "0", "--die-after", "1"});
    auto ps = Packets(line.read(5000));
    auto dead = std::find_if(ps.begin(), ps.end(), [](const Packet& p) { return p.type == DEAD; });
    // Must stop the test here, as the ranges below are split at this packet: the message has to
    // come before it and the new offer after it.
    ASSERT_NE(dead, ps.end());
    EXPECT_TRUE(AnyTextContains({ps.begin(), dead}, MSG, "was destroyed"));
    EXPECT_GE(CountType({dead, ps.end()}, ENTRY), 1);
    // A different race from the one Playing chose shows that the second choice is the one in
    // force.
    line.send(Entry(3, 0));
    ps = Packets(line.read(1500));
    EXPECT_EQ(CountType(ps, ACK), 1);
    EXPECT_EQ(LastOwnShip(ps).race, 3);
}

TEST(RelayPlay, EveryWayOutSendsFourQuitPackets) {
    struct Case { const char* name; bool playFirst; std::vector<uint8_t> bytes; };
    // Sixteen 0x03 bytes and two 0x04. They reach the relay as data because the pty is raw; on an
    // ordinary terminal 0x03 would raise an interrupt.
    std::vector<uint8_t> abort(18, 0x03);
    abort[16] = abort[17] = 0x04;
    const Case cases[] = {
        {"quit key", true, Key('Q')},
        {"quit box", false, Entry(0, 2)},
        {"abort", true, abort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The quit box is a choice on the entry offer, so that case must not go through Playing,
        // which would already have chosen a ship.
        RelayLine line = c.playFirst ? Playing({"--bots", "1"}) : RelayLine({"--relay", "--bots", "1"});
        line.read(300);
        line.send(c.bytes);
        EXPECT_EQ(CountType(Packets(line.read(800)), QUIT), 4);
        EXPECT_TRUE(line.ended(2000)) << "started as the relay, it ends after quitting";
    }
    // Started from the shell, the shell prompt comes back.
    RelayLine line({"--bots", "1"});
    LogIn(line, "pilot");
    line.send("elx\r");
    line.readUntil(EntryHeader, 3000);
    line.send(Entry(0, 2));
    // The quit packets and the prompt arrive in one read. Packets skips the plain text, whose
    // bytes are below 0xE0.
    std::string tail = line.readUntil("$ ", 3000);
    EXPECT_EQ(CountType(Packets(tail), QUIT), 4);
    EXPECT_NE(tail.find("$ "), std::string::npos);
}

TEST(RelayShell, ARealShellStartsTheRelay) {
    // stty sane undoes the raw mode set by Spawn, so the relay starts from an ordinary terminal
    // with echo and line editing, as under a user's shell.
    RelayLine line = RelayLine::Shell("stty sane; PS1='$ ' exec sh -i");
    ASSERT_TRUE(line.ok());
    line.readUntil("$ ", 3000);
    line.send("elxsim --relay --bots 3\r");
    std::string got = line.readUntil(EntryHeader, 4000);
    ASSERT_NE(got.find(EntryHeader), std::string::npos);
    line.send(Entry(2, 12));
    EXPECT_EQ(CountType(Packets(line.read(1500)), ACK), 1);
}

TEST(RelayListen, LoopbackOnlyAndEachConnectionFindsTheModem) {
    struct Case { const char* address; bool listens; };
    const Case cases[] = {{"0.0.0.0:0", false}, {":0", false}, {"localhost", false}, {"localhost:0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        RelayLine line({"--listen", c.address});
        EXPECT_EQ(line.readUntil("listening on", 2000).find("listening on") != std::string::npos, c.listens);
        // A refused address must also end the process, while a listening one must still be running
        // after half a second.
        EXPECT_EQ(line.ended(500), !c.listens);
    }

    // A free port of this machine.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
    close(probe);
    RelayLine server({"--listen", "127.0.0.1:" + std::to_string(ntohs(sa.sin_port)), "--bots", "1"});
    // Gives the server time to listen, since connect is tried once a round and a refusal fails the
    // test.
    server.read(300);
    // The second round shows that a client hanging up leaves the server ready for another, which
    // starts again at the modem.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int c = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        timeval tv{3, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ASSERT_EQ(write(c, "ATD5550123\r", 11), 11);
        std::string got;
        char buf[512];
        // Bounded in time by the receive timeout and in bytes by the cap, so
        // a relay that talks on without the prompt fails the test.
        while (got.find("login: ") == std::string::npos && got.size() < 4096) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        EXPECT_NE(got.find("CONNECT"), std::string::npos);
        close(c);  // hang-up
    }
}
