// Recording the line, reading recordings with qbxdump and replaying them,
// through the real programs: a whole session against the practice relay,
// and small recordings made to show one fault each.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "link/record.h"
#include "platform/png.h"
#include "support/desktop.h"
#include "support/pty.h"

namespace {

// Joined below with "/" and a program name, so the tests run the built programs from this folder,
// whatever the current folder is.
const std::string Bin = QBX_BIN_DIR;

// mkdtemp writes the unique name over the X's in place, so path is the real folder from the
// constructor on. Pass it by reference: a copy's destructor would delete the folder under the
// original.
struct TempDir {
    std::string path = ::testing::TempDir() + "qbx-record-XXXXXX";
    TempDir() { EXPECT_NE(mkdtemp(path.data()), nullptr); }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

struct Outcome {
    int status = -1;  // the exit status, -1 when it had to be killed
    int64_t ms = 0;   // how long it ran
    std::string out, err;
};

// Runs argv to its end, at most limitMs (a minute), with its output kept.
Outcome RunProgram(const TempDir& dir, std::vector<std::string> argv, int limitMs = 60000) {
    const std::string out = dir / "stdout", err = dir / "stderr";
    std::vector<std::string> sh = {"/bin/sh", "-c", "o=$1 e=$2; shift 2; exec \"$@\" >\"$o\" 2>\"$e\"", "sh", out, err};
    sh.insert(sh.end(), argv.begin(), argv.end());
    auto start = std::chrono::steady_clock::now();
    Outcome run;
    int status = 0;
    if (qbxtest::reap(qbxtest::spawn(sh, {}), limitMs, &status) && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    run.out = qbxtest::readAll(out);
    run.err = qbxtest::readAll(err);
    return run;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A recording made record by record; offsets() tells where each one starts.
struct Recording {
    std::vector<uint8_t> bytes;
    std::vector<size_t> offsets;
    explicit Recording(bool terminalMasked = false) {
        std::string header = RecordingHeaderLine("COM2", "2026-01-01T00:00:00.000Z", terminalMasked);
        bytes.assign(header.begin(), header.end());
    }
    Recording& add(uint32_t ms, char direction, const std::string& data) {
        offsets.push_back(bytes.size());
        AppendRecord(bytes, ms, direction, reinterpret_cast<const uint8_t*>(data.data()), uint16_t(data.size()));
        return *this;
    }
};

// The "dir kind" pairs of a JSON dump, in order.
std::vector<std::string> DumpEvents(const std::string& json) {
    std::vector<std::string> events;
    // The three fields must stand side by side in this order. An error line starts with its kind
    // and has no dir, so it is not taken for an event.
    std::regex event(R"re("dir":"(.)","at":\d+,"kind":"([A-Za-z0-9]+)")re");
    for (std::sregex_iterator it(json.begin(), json.end(), event), end; it != end; ++it)
        events.push_back((*it)[1].str() + " " + (*it)[2].str());
    return events;
}

// True when `want` appears in `events` in this order (other events between).
bool InOrder(const std::vector<std::string>& events, const std::vector<std::string>& want) {
    // One event satisfies at most one wanted entry, so four "R quit" in want need four such
    // events.
    size_t next = 0;
    for (const std::string& e : events)
        if (next < want.size() && e == want[next]) ++next;
    return next == want.size();
}

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // end exclusive; empty when x0 == x1
    bool empty() const { return x0 == x1; }
    // An empty box lies inside any other, so identical screens also pass where differences are
    // allowed.
    bool inside(const Box& o) const { return empty() || (x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1); }
};

// The smallest box holding every pixel that differs (same-sized screens).
Box Differences(const plat::Surface& a, const plat::Surface& b) {
    // Starts inside out, so the first differing pixel sets all four sides: on a 640 by 480 screen
    // a single one at (5, 7) turns {640, 480, 0, 0} into {5, 7, 6, 8}. b is read at a's
    // coordinates, so the caller checks the sizes first.
    Box box{a.width, a.height, 0, 0};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
    // A found pixel makes x1 at least 1, so 0 means there was none. The starting box has x0 at the
    // width and would not count as empty().
    return box.x1 == 0 ? Box{} : box;
}

// With the debug window on, it shows trace lines of the live session's own
// keys and commands, which a replay does not repeat. Where it lies on the
// screen: its client position below the 18-row menu bar, clipped by the screen.
constexpr Box DebugWindow{519, 230 + 18, 640, 480};

}  // namespace

TEST(Recording, ASessionAgainstTheRelayIsDumpedInOrderAndReplayedToTheSameScreen) {
    TempDir dir;
    // The join waits long enough for the entry window on a loaded machine.
    WriteFile(dir / "play.txt",
              "500 alt d\n"                         // dial
              "1500 text pilot\n1600 char \\r\n"    // log in
              "2000 text secret\n2100 char \\r\n"
              "2700 alt n\n"                        // start the relay
              "5400 move 200 350\n5500 char c\n"    // a Klingon cruiser
              "7000 move 188 206\n7200 char 5\n"    // warp 5
              "7300 click right 300 100\n"          // course
              "7500 click left 250 150\n"           // torpedo
              "8500 char Q\n"                       // back to the terminal
              "10500 quit\n");
    const std::string relay = "COM2=exec:" + Bin + "/elxsim --seed 5 --bots 6";
    Outcome live = RunProgram(dir, {Bin + "/quillbex", "--headless", "--script", dir / "play.txt", "--port", relay,
                                "--record", dir / "game.qbx", "--screenshot", dir / "live.png"});
    ASSERT_EQ(live.status, 0) << live.err;

    Outcome dump = RunProgram(dir, {Bin + "/qbxdump", "--json", dir / "game.qbx"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::vector<std::string> events = DumpEvents(dump.out);
    EXPECT_TRUE(InOrder(events, {"S text", "R text", "R entry", "S entry", "R ack", "R begin", "R ship", "R end",
                                 "S key", "R quit", "R quit", "R quit", "R quit", "R text"}))
        << dump.out.substr(0, 4000);
    EXPECT_TRUE(InOrder(events, {"R begin", "R ship", "R planet", "R end", "S keyXY", "R begin", "R ship", "R end"}));
    EXPECT_NE(dump.out.find(R"("kind":"entry","race":2,"ship":8)"), std::string::npos) << "the Klingon cruiser chosen";
    EXPECT_NE(dump.out.find(R"("kind":"key","window":0,"key":53)"), std::string::npos) << "warp 5";
    EXPECT_NE(dump.out.find(R"("kind":"summary")"), std::string::npos);
    EXPECT_NE(dump.out.find(R"("unknown":[],"malformed":[])"), std::string::npos) << "the relay sends nothing odd";

    // As fast as possible: a replay that kept the recorded pace would end
    // past this test's time limit, and is stopped well before it.
    Outcome replay = RunProgram(dir, {Bin + "/quillbex", "--headless", "--replay", dir / "game.qbx", "--speed", "0",
                                  "--screenshot", dir / "replay.png"},
                                20000);
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_LT(replay.ms, live.ms / 2) << "as fast as possible";
    EXPECT_EQ(replay.err, "") << "the replay sent nothing of its own";
    plat::Surface a, b;
    ASSERT_TRUE(plat::loadPng((dir / "live.png").c_str(), a));
    ASSERT_TRUE(plat::loadPng((dir / "replay.png").c_str(), b));
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    Box differ = Differences(a, b);
    if (QBX_USE_DEBUG) EXPECT_TRUE(differ.inside(DebugWindow)) << differ.x0 << "," << differ.y0 << " " << differ.x1 << "," << differ.y1;
    else EXPECT_TRUE(differ.empty()) << "the final screen of the session differs in " << differ.x0 << "," << differ.y0 << " .. " << differ.x1 << "," << differ.y1;
}

// The sent records of a recording: those before the choice of race and ship
// (typed in the terminal) and the choice itself.
struct SentSides {
    std::string terminal, choice;
    bool masked = false;
};
SentSides ReadSent(const std::string& path) {
    std::string text = qbxtest::readAll(path);
    std::vector<uint8_t> data(text.begin(), text.end());
    RecordingReader reader(data);
    RecordingHeader header;
    SentSides sides;
    if (!reader.readHeader(header)) return sides;
    sides.masked = header.terminalMasked;
    LineEvent e;
    while (reader.next(e) == RecordingReader::Event && sides.choice.empty()) {
        if (e.direction != LineSent) continue;
        std::string bytes(e.bytes, e.bytes + e.count);
        (bytes[0] == '\0' ? sides.choice : sides.terminal) += bytes;
    }
    return sides;
}

// A login's password must not sit in a recording: what is typed in the
// terminal is kept as long as it was, every byte masked, unless the player
// asks for it in the clear. The game's own packets are kept as sent.
TEST(Recording, WhatIsTypedInTheTerminalIsMaskedUnlessAskedInTheClear) {
    TempDir dir;
    WriteFile(dir / "login.txt",
              "500 alt d\n1500 text pilot\n1600 char \\r\n2000 text secret\n2100 char \\r\n2700 alt n\n"
              "5400 move 200 350\n5500 char c\n6500 quit\n");
    const std::string relay = "COM2=exec:" + Bin + "/elxsim --seed 5 --bots 2";
    SentSides sides[2];
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "--record-clear" : "masked");
        std::vector<std::string> argv = {Bin + "/quillbex", "--headless", "--script", dir / "login.txt", "--port",
                                         relay, "--record", dir / "login.qbx"};
        if (clear) argv.push_back("--record-clear");
        Outcome live = RunProgram(dir, argv);
        ASSERT_EQ(live.status, 0) << live.err;
        SentSides& s = sides[clear];
        s = ReadSent(dir / "login.qbx");
        EXPECT_EQ(s.masked, !clear);
        EXPECT_EQ(s.choice, std::string("\0\x48", 2)) << "the Klingon cruiser, as sent";
        if (clear) continue;
        EXPECT_EQ(s.terminal.find_first_not_of('*'), std::string::npos) << s.terminal;
        Outcome dump = RunProgram(dir, {Bin + "/qbxdump", dir / "login.qbx"});
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_NE(dump.out.find("typed in the terminal masked"), std::string::npos) << dump.out.substr(0, 300);
        EXPECT_NE(dump.out.find("\"******"), std::string::npos) << "the typing shows as masked";
    }
    const std::string typed = "atdt5550123\r\npilot\rsecret\relx\r\n";
    EXPECT_EQ(sides[1].terminal, typed);
    EXPECT_EQ(sides[0].terminal.size(), typed.size()) << "the masked typing keeps its length";
}

TEST(Recording, IsOnDiskWithinASecondWhileTheSessionRuns) {
    TempDir dir;
    WriteFile(dir / "dial.txt", "200 alt d\n");
    pid_t pid = qbxtest::spawn({Bin + "/quillbex", "--headless", "--script", dir / "dial.txt", "--quit-after", "4000",
                                "--port", "COM2=exec:" + Bin + "/elxsim", "--record", dir / "dial.qbx"},
                               {});
    // The limit covers the program's start and the dial at 200, yet ends well before the client
    // quits by itself at 4000. A recording written only at exit would fail here.
    bool seen = qbxtest::waitFor([&] { return qbxtest::readAll(dir / "dial.qbx").find("CONNECT") != std::string::npos; },
                                 2500);
    // With WNOHANG, 0 means the child has not ended yet. This has to come before reap(), which
    // waits for that end.
    bool stillRunning = waitpid(pid, nullptr, WNOHANG) == 0;
    EXPECT_TRUE(qbxtest::reap(pid, 10000));
    EXPECT_TRUE(seen) << "the modem's answer reached the file";
    EXPECT_TRUE(stillRunning) << "before the program ended";
}

// A session's first records: terminal text, the entry packet, a ship
// packet and a key, so that damage to any of them can be placed.
Recording SmallSession() {
    // Four records give five events: the entry packet arrives while the client is still a
    // terminal, so its bytes are dumped as text and then again as a packet.
    Recording r;
    r.add(0, LineReceived, "CONNECT\r\n")
        .add(100, LineReceived, "\xF2\x03\x21\x30\xB0")
        .add(200, LineReceived, std::string("\xE3\x05\x64\x90\x03\x28\x25", 7))
        .add(300, LineSent, "\x05\xB3");
    return r;
}

// Each case damages one record and expects the error on stderr and as a JSON line, both with the
// same file offset. That offset is the bad byte itself for direction and length, and the record's
// start for a cut or a wrong time.
TEST(Recording, ADamagedRecordingIsDumpedUpToTheDamageThenItsErrorAndOffset) {
    struct Case {
        const char* name;
        void (*damage)(Recording&);
        int damagedRecord;
        size_t offsetInRecord;
        const char* error;
        size_t eventsBefore;  // the dump's events of the records before the damaged one
    };
    // The edits follow the head's layout: time from byte 0, low byte first, direction in byte 4,
    // length from byte 5. For the time that goes back, 300 is stored as 2C 01, so two bytes have
    // to change: 50 in the first alone would make 306, still later than the 200 before it.
    const Case cases[] = {
        {"cut in the data", [](Recording& r) { r.bytes.resize(r.offsets[3] + RecordHeadBytes + 1); }, 3, 0,
         "truncated record: 1 of its 2 data bytes", 4},
        {"cut in the head", [](Recording& r) { r.bytes.resize(r.offsets[2] + 3); }, 2, 0,
         "truncated record: 3 of its 7 head bytes", 3},
        {"bad direction", [](Recording& r) { r.bytes[r.offsets[2] + 4] = 'X'; }, 2, 4,
         "corrupt record: direction byte 0x58 is neither R nor S", 3},
        {"zero length", [](Recording& r) { r.bytes[r.offsets[1] + 5] = 0; }, 1, 5, "corrupt record: length 0", 1},
        {"time goes back", [](Recording& r) { r.bytes[r.offsets[3]] = 50; r.bytes[r.offsets[3] + 1] = 0; }, 3, 0,
         "corrupt record: time 50 ms is before", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Recording r = SmallSession();
        const size_t offset = r.offsets[c.damagedRecord] + c.offsetInRecord;
        c.damage(r);
        WriteFile(dir / "damaged.qbx", r.bytes);
        Outcome dump = RunProgram(dir, {Bin + "/qbxdump", "--json", dir / "damaged.qbx"});
        EXPECT_EQ(dump.status, 1);
        EXPECT_NE(dump.err.find(c.error), std::string::npos) << dump.err;
        EXPECT_NE(dump.err.find("at offset " + std::to_string(offset)), std::string::npos) << dump.err;
        EXPECT_NE(dump.out.find("{\"kind\":\"error\",\"at\":" + std::to_string(offset)), std::string::npos) << dump.out;
        // Everything before the damaged record is there, nothing after it.
        const std::vector<std::string> all = {"R text", "R text", "R entry", "R ship", "S key"};
        // Record 1 stands for two of these events, so a fault in record 2 leaves 3 and one in
        // record 3 leaves 4.
        EXPECT_EQ(DumpEvents(dump.out), std::vector<std::string>(all.begin(), all.begin() + c.eventsBefore)) << dump.out;
    }
}

TEST(Recording, WhatIsNotARecordingIsRefusedByTheDumpAndTheReplay) {
    // The dump says where in the file it found the fault.
    const struct {
        std::string content;
        const char* error;
        const char* at;
    } cases[] = {
        {"just some text\n", "not a recording", "at offset 0"},
        {"", "empty file", "at offset 0"},
        {"QBXREC 2 client=9\n", "unknown recording version", "at offset 7"},
        {"QBXREC 1 client=0.1.0", "truncated header", "at offset 0"},
    };
    for (const auto& [content, error, at] : cases) {
        SCOPED_TRACE(error);
        TempDir dir;
        WriteFile(dir / "file", content);
        Outcome dump = RunProgram(dir, {Bin + "/qbxdump", dir / "file"});
        EXPECT_EQ(dump.status, 1);
        EXPECT_NE(dump.err.find(error), std::string::npos) << dump.err;
        EXPECT_NE(dump.err.find(at), std::string::npos) << dump.err;
        Outcome replay = RunProgram(dir, {Bin + "/quillbex", "--headless", "--replay", dir / "file"});
        EXPECT_EQ(replay.status, 2);
        EXPECT_NE(replay.err.find(error), std::string::npos) << replay.err;
    }
    // Asked for, the dump's usage is no failure; without a file it is one.
    TempDir dir;
    Outcome help = RunProgram(dir, {Bin + "/qbxdump", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: qbxdump", 0), 0u) << help.out;
    Outcome bare = RunProgram(dir, {Bin + "/qbxdump"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err.rfind("usage: qbxdump", 0), 0u) << bare.err;
}

TEST(Recording, TheDumpFollowsTheClientFromTerminalToPacketsAndListsWhatIsOdd) {
    TempDir dir;
    Recording r;
    r.add(0, LineReceived, "CON\xE3\x01xNECT\r\n")                         // on the terminal: no packet
        .add(10, LineReceived, "\xF2\x03\x21\x30\xB0")                       // entry: packets from now on
        .add(20, LineReceived, std::string("\xEE\x02\x01\x02", 4))           // type 14: no handler
        .add(30, LineReceived, std::string("\xE3\x06\x64\x90\x03\x28\x25\x00", 8))  // ship with a partial record
        .add(40, LineReceived, std::string("\xEA\x00\xEB", 3))
        .add(50, LineReceived, std::string("\x00\xE8\x01Z", 4))             // the end packet's length, a message
        .add(60, LineSent, "\x02" "A")                                        // a message in two writes
        .add(70, LineSent, "hi\x04\x0A")                                      // and a byte no packet starts with
        .add(80, LineSent, "\x0F\x01");                                        // warnings on
    WriteFile(dir / "odd.qbx", r.bytes);
    Outcome dump = RunProgram(dir, {Bin + "/qbxdump", dir / "odd.qbx"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::istringstream lines(dump.out);
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);) got.push_back(std::regex_replace(l, std::regex(" +"), " "));
    ASSERT_GE(got.size(), 10u) << dump.out;
    const size_t ship = r.offsets[3] + RecordHeadBytes, type14 = r.offsets[2] + RecordHeadBytes;
    const std::vector<std::string> want = {
        " 0.000 R @" + std::to_string(r.offsets[0] + RecordHeadBytes) + " text \"CON\\xE3\\x01xNECT\\r\\n\"",
        " 0.010 R @" + std::to_string(r.offsets[1] + RecordHeadBytes) + " text \"\\xF2\\x03!0\\xB0\"",
        " 0.010 R @" + std::to_string(r.offsets[1] + RecordHeadBytes) + " entry len=3 fed=2 rom=1 kli=3 ori=0 openRaces=11",
        " 0.020 R @" + std::to_string(type14) + " type14 len=2 bytes=0102",
        " 0.030 R @" + std::to_string(ship) +
            " ship len=6 (malformed) records={x=201 y=64 cloakPhase=0 cloaked=0 own=1 shield=1 slot=5 image=37}",
        " 0.040 R @" + std::to_string(r.offsets[4] + RecordHeadBytes) + " begin len=0",
        " 0.050 R @" + std::to_string(r.offsets[4] + RecordHeadBytes + 2) + " end len=0",
        " 0.050 R @" + std::to_string(r.offsets[5] + RecordHeadBytes + 1) + " message len=1 text=\"Z\"",
        " 0.070 S @" + std::to_string(r.offsets[6] + RecordHeadBytes) + " message address=65 text=\"hi\"",
        " 0.070 S @" + std::to_string(r.offsets[7] + RecordHeadBytes + 3) + " unknown byte=10",
        " 0.080 S @" + std::to_string(r.offsets[8] + RecordHeadBytes) + " warnings value=1",
    };
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[1 + i], want[i]);
    EXPECT_NE(dump.out.find("received packets: begin 1, end 1, entry 1, message 1, ship 1, type14 1\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("sent packets: message 1, warnings 1\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("unknown: type14 @" + std::to_string(type14) + ", client byte 10 @"), std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("malformed: ship of 6 bytes @" + std::to_string(ship)), std::string::npos) << dump.out;
}

// Each client packet is known by its first byte, the code the relay reads.
TEST(Recording, TheDumpNamesEveryClientPacketByItsCode) {
    const struct {
        std::string bytes;
        const char* kind;
    } sent[] = {
        {std::string("\x00\x24", 2), "entry"},
        {"\x01\x66\x80\x40\x20", "keyXY"},
        {"\x02\x41hi\x04", "message"},
        {std::string(16, '\x03') + "\x04\x04", "abort"},
        {"\x05\x61", "key"},
        {"\x06\x01", "udp"},
        {"\x07\x04", "updateRate"},
        {"\x08\x01", "playerList"},
        {"\x09", "resetStats"},
        {"\x0E\x0F", "messageFilter"},
        {std::string("\x0F\x00", 2), "warnings"},
    };
    TempDir dir;
    Recording r;
    r.add(0, LineReceived, "\xF2\x03\x21\x30\xB0");  // an entry packet: the line carries packets from now on
    std::vector<std::string> want = {"R text", "R entry"};
    uint32_t ms = 0;
    for (const auto& s : sent) {
        r.add(ms += 10, LineSent, s.bytes);
        want.push_back(std::string("S ") + s.kind);
    }
    WriteFile(dir / "sent.qbx", r.bytes);
    Outcome dump = RunProgram(dir, {Bin + "/qbxdump", "--json", dir / "sent.qbx"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(DumpEvents(dump.out), want) << dump.out;
}

TEST(Replay, WritesAreComparedWithTheRecordingAndNeverReachTheLine) {
    struct Case {
        const char* typed;
        bool masked;          // the recording holds the terminal's typing masked
        const char* warning;  // null: none
    };
    const Case cases[] = {
        {"a", false, nullptr},
        {"b", false, "the client sent 0x62 where the recording sent 0x61"},
        {"b", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.masked ? " masked" : ""));
        TempDir dir;
        qbxtest::PtyPair line;
        ASSERT_TRUE(line.ok());
        line.holdSlave();
        Recording r(c.masked);
        r.add(0, LineReceived, "login: ").add(400, LineSent, c.masked ? "*" : "a").add(1200, LineReceived, "a");
        WriteFile(dir / "login.qbx", r.bytes);
        WriteFile(dir / "type.txt", std::string("600 text ") + c.typed + "\n");
        Outcome replay = RunProgram(dir, {Bin + "/quillbex", "--headless", "--replay", dir / "login.qbx", "--script",
                                      dir / "type.txt", "--port", "COM2=" + line.slavePath()});
        EXPECT_EQ(replay.status, 0);
        if (c.warning) EXPECT_NE(replay.err.find(c.warning), std::string::npos) << replay.err;
        else EXPECT_EQ(replay.err, "");
        EXPECT_TRUE(line.drain(200).empty()) << "nothing went down the line";
    }
}

// The window's title says that it shows a replay, and then that the replay
// has ended; without --hold the end is printed as the program ends.
TEST(Replay, TheTitleSaysItIsAReplayAndWhenItHasEnded) {
    TempDir dir;
    Recording r;
    r.add(0, LineReceived, "first").add(4000, LineReceived, "second");
    WriteFile(dir / "told.qbx", r.bytes);
    // As fast as possible it ends well before the recording's four seconds; a replay that never ends is stopped.
    Outcome headless =
        RunProgram(dir, {Bin + "/quillbex", "--headless", "--replay", dir / "told.qbx", "--speed", "0"}, 3000);
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(headless.out, "quillbex: the replay of " + dir / "told.qbx" + " has ended\n");

    if (!qbxtest::onPath("Xvfb") || !qbxtest::onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool come with scripts/setup.sh";
    qbxtest::Xvfb x;
    ASSERT_TRUE(x.ok());
    pid_t program = qbxtest::spawn({Bin + "/quillbex", "--scale", "1", "--replay", dir / "told.qbx", "--hold",
                                    "--quit-after", "7000"},
                                   {"DISPLAY=" + x.display(), "XDG_CONFIG_HOME=" + dir.path});
    ASSERT_GT(program, 0);
    const std::string playing = "xdotool search --name '^Quillbex [(]replay of told.qbx[)]$'";
    const std::string ended = "xdotool search --name '^Quillbex [(]replay of told.qbx: ended[)]$'";
    EXPECT_TRUE(qbxtest::waitFor([&] { return !qbxtest::run(x.display(), playing).empty(); }, 3500));
    EXPECT_TRUE(qbxtest::waitFor([&] { return !qbxtest::run(x.display(), ended).empty(); }, 6000));
    int status = -1;
    EXPECT_TRUE(qbxtest::reap(program, 10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Replay, KeepsTheRecordedPaceOrAMultipleOfItAndHoldsWhenAsked) {
    struct Case {
        std::vector<std::string> args;
        int64_t atLeastMs, belowMs;
    };
    // A run is stopped at its upper bound: together they stay within the
    // test's time limit, so a replay that never ends fails the test.
    const Case cases[] = {
        {{"--speed", "1"}, 2000, 20000},
        {{"--speed", "4"}, 500, 2000},
        {{"--speed", "0"}, 0, 2000},
        {{"--speed", "0", "--hold", "--quit-after", "2500"}, 2500, 20000},
    };
    TempDir dir;
    Recording r;
    r.add(0, LineReceived, "first").add(2000, LineReceived, "second");
    WriteFile(dir / "paced.qbx", r.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + (c.args.size() > 2 ? " hold" : ""));
        std::vector<std::string> argv = {Bin + "/quillbex", "--headless", "--replay", dir / "paced.qbx"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Outcome replay = RunProgram(dir, argv, int(c.belowMs));
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_GE(replay.ms, c.atLeastMs);
        EXPECT_LT(replay.ms, c.belowMs);
    }
}
