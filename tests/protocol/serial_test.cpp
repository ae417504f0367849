// The COM port over a real pseudo-terminal: configuration, polling, the
// bytes the senders put on the line, packets read from it, and a hang-up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "link/serial.h"
#include "platform/comm.h"
#include "protocol/data.h"
#include "protocol/doubles.h"
#include "protocol/send.h"
#include "protocol/wire.h"
#include "settings/options.h"
#include "support/pty.h"
#include "support/trace.h"

using namespace prototest;
using qbxtest::PtyPair;

namespace {

// Fixture that ties all four COM names to one pseudo-terminal, so a test may pick any port index
// and still talk to the same far side. It does not open the port: tests do that themselves, after
// setting the options or device they need.
class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAll();
        ASSERT_TRUE(pty.ok());
        pty.holdSlave();
        for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) plat::setPortDevice(port, pty.slavePath().c_str());
    }
    // Runs even when an ASSERT ended the test early, so the next test starts with idModemDev at
    // -1. The port may already be closed here, and pty is destroyed only afterwards, with the
    // fixture.
    void TearDown() override { SerialClose(); }

    // The line's settings as the far side sees them.
    termios LineSettings() {
        termios t{};
        // Terminal settings belong to the device, not to a descriptor, so this second open sees
        // what SerialOpen set. O_NOCTTY keeps the terminal from becoming the test's controlling
        // one, and O_NONBLOCK keeps the open from waiting for a carrier.
        int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        tcgetattr(fd, &t);
        ::close(fd);
        return t;
    }

    // Polls as the idle loop does until n bytes arrived or a second passed.
    Bytes PollFor(size_t n) {
        Bytes got;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            int16_t r = SerialPoll();
            // The poll leaves its bytes at the start of inbuf and returns their count, so they are
            // copied out before the next poll. The result can be shorter than n after a timeout,
            // or longer when more arrived, and the callers' exact comparisons catch both.
            if (r > 0) got.insert(got.end(), inbuf, inbuf + r);
            else usleep(1000);
        }
        return got;
    }

    PtyPair pty;
};

TEST_F(SerialTest, DefaultsLogTheModeAndRunAt19200) {
    SerialOpen();
    ASSERT_GE(idModemDev, 0);
    // The mode string says 2400 whatever the real speed is, so the speed has to be checked through
    // the terminal settings below.
    EXPECT_EQ(qbxtest::traceLines(), std::vector<std::string>{"COM2:2400,n,8,1"});
    EXPECT_TRUE(messageBoxes().empty());
    termios t = LineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
}

// The options are indices, and one out of range goes to the nearest end: port 7 becomes 3, which
// is COM4, and port -3 becomes 0, which is COM1. Parity 0, 1, 2 shows as n, e, o and stop bits 0,
// 1, 2 as 1, 1.5, 2.
TEST_F(SerialTest, IndicesAreClampedAndWrittenBack) {
    struct {
        int16_t comPort, baudRate, stopBits, parity;
        int16_t wantPort, wantBaud, wantStop, wantParity;
        const char* mode;
        speed_t speed;
        bool twoStop;
    } cases[] = {
        {7, 5, 9, 9, 3, 3, 2, 2, "COM4:2400,o,8,2", B38400, true},
        {-3, -1, -2, -5, 0, 0, 0, 0, "COM1:2400,n,8,1", B2400, false},
        {2, 1, 1, 1, 2, 1, 1, 1, "COM3:2400,e,8,1.5", B9600, true},  // no 1.5 on this line: 2
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case needs a new open, since that is when the indices are clamped and the mode is
        // logged. The trace is emptied as well, so the exact comparison sees this open's line
        // alone.
        SerialClose();
        qbxtest::traceLines().clear();
        options.comPort = c.comPort;
        options.baudRate = c.baudRate;
        options.stopBits = c.stopBits;
        options.parity = c.parity;
        SerialOpen();
        ASSERT_GE(idModemDev, 0);
        EXPECT_EQ((std::vector<int>{options.comPort, options.baudRate, options.stopBits, options.parity}),
                  (std::vector<int>{c.wantPort, c.wantBaud, c.wantStop, c.wantParity}));
        EXPECT_EQ(qbxtest::traceLines(), std::vector<std::string>{c.mode});
        termios t = LineSettings();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        // A pseudo-terminal keeps no parity setting, so only the mode string shows it.
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.twoStop);
    }
}

TEST_F(SerialTest, FailedOpenIsShownAndLeavesThePortClosedUntilReopened) {
    plat::setPortDevice("COM3", "no-such-serial-device");
    options.comPort = 2;
    // Each attempt shows one box: the call, then the port, its device and why.
    for (size_t attempt = 1; attempt <= 2; ++attempt) {
        SerialReopen();
        EXPECT_LT(idModemDev, 0);
        // The boxes are not cleared between attempts, so a count equal to the attempt number shows
        // that a repeated failure is reported again.
        ASSERT_EQ(messageBoxes().size(), attempt);
        EXPECT_EQ(messageBoxes().back().second, "System Error");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(messageBoxes().back().first, m,
                                     std::regex("OpenComm\\(\\) Error (-\\d+) In SERIAL:(\\d+)\n"
                                                "cannot open COM3 \\(no-such-serial-device\\): No such file or directory")))
            << messageBoxes().back().first;
        // After a failed open idModemDev holds the negative error code itself, so callers must
        // test for below zero and not for -1.
        EXPECT_EQ(std::stoi(m[1]), idModemDev);
    }
    // Written while the port is closed. The later expectation of exactly xyz also requires that
    // these bytes do not turn up after the reopen.
    pty.write("abc");
    EXPECT_EQ(SerialRead(), 0);
    EXPECT_EQ(SerialPoll(), 0);
    plat::setPortDevice("COM3", pty.slavePath().c_str());
    SerialReopen();
    ASSERT_GE(idModemDev, 0);
    pty.write("xyz");
    EXPECT_EQ(PollFor(3), (Bytes{'x', 'y', 'z'}));
}

TEST_F(SerialTest, ClosedPortReadsNothing) {
    EXPECT_EQ(idModemDev, -1);
    EXPECT_EQ(SerialRead(), 0);
    EXPECT_EQ(SerialPoll(), 0);
    SerialOpen();
    SerialClose();
    EXPECT_EQ(idModemDev, -1);
    EXPECT_EQ(SerialPoll(), 0);
}

TEST_F(SerialTest, PollReadsOnlyAfterACharacterArrived) {
    SerialOpen();
    EXPECT_EQ(SerialPoll(), 0);
    pty.write("hello");
    EXPECT_EQ(PollFor(5), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(SerialPoll(), 0);
    EXPECT_EQ(SerialPoll(), 0);

    // The poll goes by the port's received-character event: bytes that came
    // while it was not watched wait until it is.
    plat::setCommEventMask(idModemDev, 0);
    pty.write("later");
    plat::CommStat stat{};
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Reading the queue count leaves the bytes where they are. Waiting for all five makes the zero
    // from the next poll mean that the event was missing, not that the bytes were still on their
    // way.
    while (stat.inQueue < 5 && std::chrono::steady_clock::now() < end) {
        usleep(1000);
        plat::commError(idModemDev, &stat);
    }
    ASSERT_EQ(stat.inQueue, 5) << "the bytes did not reach the port";
    EXPECT_EQ(SerialPoll(), 0);
    plat::setCommEventMask(idModemDev, plat::CommEvRxChar);
    EXPECT_EQ(PollFor(5), (Bytes{'l', 'a', 't', 'e', 'r'}));
}

// A line that takes no more (the far side stops reading) fails the write;
// each failure goes to the trace with its count (the box and its "once"
// are the line tests').
TEST_F(SerialTest, FailedWritesAreLoggedWithTheirCount) {
    SerialOpen();
    ASSERT_GE(idModemDev, 0);
    qbxtest::traceLines().clear();
    // Nobody reads the far side, so a block this large cannot be taken whole. Its size must stay
    // within int16_t, whose maximum is 32767.
    const std::vector<uint8_t> block(32000, 'x');
    for (int i = 0; i < 2; ++i) SerialWrite(block.data(), int16_t(block.size()));
    ASSERT_EQ(qbxtest::traceLines().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        std::smatch m;
        const std::string& line = qbxtest::traceLines()[size_t(i)];
        ASSERT_TRUE(std::regex_match(line, m, std::regex("WriteComm\\(\\) Error (\\d+) In SERIAL:\\d+ \\((\\d+) failed\\)")))
            << line;
        EXPECT_EQ(std::stoi(m[1]), plat::CommErrTxFull);
        // The count is compared with the running total, so failures from earlier tests do no harm:
        // with a total of 2, the first line must say 1 and the second 2.
        EXPECT_EQ(std::stoi(m[2]), SerialWriteFailures() - 1 + i);
    }
}

// A position packet packs the low bit of the first argument, nine bits of x, nine of y and five
// zero bits: 0, 200, 100 gives 32 0C 80. A key puts its first argument in bit 7, so 1 and '3' give
// B3. An entry puts its first argument above five bits: 2 * 32 + 8 is 48 hex. Update rates run
// backwards: 5 is sent as 4, 1 as 8.
TEST_F(SerialTest, SendersPutTheirPacketsOnTheLine) {
    struct {
        const char* what;
        // A plain function pointer, so the lambdas in the rows cannot capture anything.
        void (*send)();
        Bytes wire;
    } cases[] = {
        {"key with position", [] { SendKeyXY(0, 't', 200, 100); }, {0x01, 0x74, 0x32, 0x0C, 0x80}},
        {"key with position at the corner", [] { SendKeyXY(1, 'k', 511, 511); }, {0x01, 0x6B, 0xFF, 0xFF, 0xE0}},
        {"only nine bits of a position travel", [] { SendKeyXY(3, 0xF0, 512 + 3, -1); }, {0x01, 0xF0, 0x80, 0xFF, 0xE0}},
        {"key", [] { SendKey(1, '3'); }, {0x05, 0xB3}},
        {"key keeps seven bits", [] { SendKey(0, 0xC1); }, {0x05, 0x41}},
        {"entry", [] { SendEntry(2, 8); }, {0x00, 0x48}},
        {"quit request", [] { SendEntry(0, 2); }, {0x00, 0x02}},
        {"click on a race box", [] { SendEntry(4, 28); }, {0x00, 0x9C}},
        {"message", [] { SendMsg('A', "hi"); }, {0x02, 0x41, 0x68, 0x69, 0x04}},
        {"empty message", [] { SendMsg('A', ""); }, {0x02, 0x41, 0x04}},
        {"update rate", [] { SendSetUpdate(5); }, {0x07, 0x04}},
        {"slowest update rate", [] { SendSetUpdate(1); }, {0x07, 0x08}},
        {"UDP", [] { SendSetUDP(1); }, {0x06, 0x01}},
        {"player list", [] { SendTogPlayer(0); }, {0x08, 0x00}},
        {"message filter", [] { SendTogMsg(0x0B); }, {0x0E, 0x0B}},
        {"warnings", [] { SendTogWarn(1); }, {0x0F, 0x01}},
        {"reset statistics", [] { SendResetStat(); }, {0x09}},
        {"abort", [] { SendAbort(); },
         {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4}},
    };
    SerialOpen();
    ASSERT_GE(idModemDev, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.send();
        // Asks for one byte more than expected, so that a stray trailing byte breaks the
        // comparison.
        EXPECT_EQ(pty.read(c.wire.size() + 1, 300), c.wire);
    }
    // The one line is the mode string logged by SerialOpen; a failed write would add another.
    EXPECT_TRUE(qbxtest::traceLines().size() == 1) << "no write errors expected";
}

TEST_F(SerialTest, PacketsReadFromTheLineReachTheTables) {
    SerialOpen();
    // The stream opens with terminal text that the framer must skip. Both empty packets, types 10
    // and 11, have another packet behind them, which lets them complete. Fields are packed high
    // bit first: the ship's x is 0x64 followed by the top bit of 0x90, so 100 * 2 + 1 = 201.
    Bytes stream = Cat({{'$', ' ', 'e', 'l', 'x', '\r', '\n'}, Pkt(10, {}), Pkt(3, {0x64, 0x90, 0x03, 0x28, 0x25}),
                        Pkt(13, {0xC8, 0x0A, 0xF3, 0x97, 0x59, 0xA3}), Pkt(0, {0x80, 0x00, 0x23, 0x02}),
                        Pkt(21, {0xA5, 0x7F, 0x01}), Pkt(11, {}), Pkt(8, {'o', 'k'})});
    ASSERT_TRUE(pty.write(stream.data(), stream.size()));
    size_t seen = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (seen < stream.size() && std::chrono::steady_clock::now() < end) {
        int16_t n = SerialPoll();
        if (n > 0) {
            // The framer takes its bytes from inbuf, so it must run before the next poll. A poll
            // may end in the middle of a packet, and the rest then comes with a later call.
            ProcessSerialDuringPlay(n);
            seen += size_t(n);
        } else {
            usleep(1000);
        }
    }
    ASSERT_EQ(seen, stream.size());
    EXPECT_EQ(TacShipCount, 1);
    EXPECT_EQ(TacShipTable[0].x, 201);
    EXPECT_EQ(me.shipClass, 2);
    EXPECT_EQ(me.status[STATUS_FUEL], 94);
    EXPECT_EQ(GalaPlayerTable[3].x, 256);
    EXPECT_EQ(TacTorpCount, 1);
    EXPECT_EQ(TacTorpTable[0].x, 0x1A5);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"BeginUpdate", "GetShipInfo", "RefreshInfo",
                                                     "RefreshGalacticPlayers", "EndUpdate", "InsertMessage"}));
}

// User and system time of the whole process so far, child processes not included. Only the
// difference between two calls is of use.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The idle loop: poll the port, then wait in the OS for it or a timer tick.
void IdleLoopFor(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        if (SerialPoll() > 0) continue;
        int fds[plat::MaxWaitFds];
        // The descriptors are asked for anew in each round, so a port closed by the poll drops
        // out. With none left, the wait below is a plain 10 ms sleep.
        int n = plat::commWaitFds(fds, plat::MaxWaitFds);
        pollfd pfds[plat::MaxWaitFds];
        for (int i = 0; i < n; i++) pfds[i] = {fds[i], POLLIN, 0};
        // A hung-up descriptor makes poll return at once even though only POLLIN was asked for. If
        // the port stayed in the list after a hang-up, this loop would spin.
        poll(pfds, nfds_t(n), 10);
    }
}

TEST_F(SerialTest, HungUpLineCostsNoCpuAndReopenWorks) {
    SerialOpen();
    ASSERT_GE(idModemDev, 0);
    pty.write("last");
    EXPECT_EQ(PollFor(4), (Bytes{'l', 'a', 's', 't'}));
    pty.releaseSlave();
    // Closing the master is what hangs up the port's side. The sent bytes were read before this,
    // so the idle loop meets only the end of the line.
    pty.closeMaster();

    double before = CpuSeconds();
    IdleLoopFor(std::chrono::seconds(5));
    double used = CpuSeconds() - before;
    RecordProperty("cpu_ms_in_5s", std::to_string(used * 1000));
    std::printf("CPU over 5 s with the line hung up: %.1f ms\n", used * 1000);
    // One percent of the five seconds; a spinning loop would use nearly all of them.
    EXPECT_LT(used, 0.050);
    // The end of the line is told once, and the port is closed by then.
    int ends = 0;
    // rfind with position 0 matches only at the start of the line, and each match adds one.
    for (const std::string& line : qbxtest::traceLines()) ends += line.rfind("Line closed: the line hung up", 0) == 0;
    EXPECT_EQ(ends, 1);
    EXPECT_LT(idModemDev, 0);
    EXPECT_STREQ(SerialTakeLineEnd(), "the line hung up");
    // The reason is handed out once: taking it clears it.
    EXPECT_EQ(SerialTakeLineEnd(), nullptr);

    // The first pair's master is gone, so the default port, COM2, is pointed at a new one. This
    // pair goes out of scope before TearDown closes the port.
    PtyPair fresh;
    ASSERT_TRUE(fresh.ok());
    fresh.holdSlave();
    plat::setPortDevice("COM2", fresh.slavePath().c_str());
    SerialReopen();
    ASSERT_GE(idModemDev, 0);
    fresh.write("again");
    EXPECT_EQ(PollFor(5), (Bytes{'a', 'g', 'a', 'i', 'n'}));
    // Sending must work again too, not only reading. With first argument 0, bit 7 stays clear and
    // 'x' travels unchanged.
    SendKey(0, 'x');
    EXPECT_EQ(fresh.read(2, 500), (Bytes{0x05, 'x'}));
}

}  // namespace
