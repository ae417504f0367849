// Serial ports over a real pseudo-terminal, a command on a pseudo-terminal
// and a loopback TCP connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/comm.h"
#include "support/pty.h"

using namespace plat;

namespace {

// Drives the comm calls against real kernel endpoints (a pseudo-terminal pair, shell commands,
// loopback sockets), so the results reflect true terminal and socket behaviour. A port's path is
// the same throughout: setPortDevice ties a COM name to a device, openComm turns the name into an
// id, setCommEventMask turns on the receive event, and polling helpers then collect bytes or a
// hang-up. The far side is played by the test itself or by a command. The name-to-device table is
// shared by all tests and outlives a closed port, so defaults are put back afterwards. Bytes
// arrive asynchronously, hence the deadlines.
constexpr uint16_t InQueue = 4096, OutQueue = 100;

// Polls the port as the client does until the bytes arrived or time ran out.
std::string receive(int16_t id, size_t want, int timeoutMs = 3000) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // On a timeout the result is shorter than want. It can also be longer, since a read takes up
    // to 256 bytes whatever is still missing, so a caller's equality check catches surplus bytes
    // too.
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
        if (!(commEventMask(id, CommEvRxChar) & CommEvRxChar)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        char buf[256];
        int16_t n = readComm(id, buf, sizeof buf);
        // An event with nothing to read ends the wait at once instead of running to the deadline.
        if (n <= 0) break;
        // Appending by count keeps zero bytes, which a C-string append would cut at.
        got.append(buf, size_t(n));
    }
    return got;
}

// Reads and throws away input before each error check, so a test that cares about the last bytes
// must call receive() first. False means the deadline passed with no hang-up.
bool hangupReported(int16_t id, int timeoutMs = 3000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        char buf[64];
        readComm(id, buf, sizeof buf);
        if (commError(id, nullptr) & CommErrHangup) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// commWaitFds takes no port, so a true answer speaks for a particular port only while no other one
// is open.
bool waitFdsHave(int16_t id) {
    int fds[MaxPorts];
    return commWaitFds(fds, MaxPorts) > 0;
}

// Puts COM2 on the slave side of a fresh pseudo-terminal for each test; the test acts as the
// device at the far end through the master side.
class CommPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(setPortDevice("COM2", pty.slavePath().c_str()));
        id = openComm("COM2", InQueue, OutQueue);
        ASSERT_GE(id, 0);
        setCommEventMask(id, CommEvRxChar);
    }
    void TearDown() override {
        // Runs before the pty member is destroyed, so the port is closed while the master side can
        // still exist.
        closeComm(id);
        setPortDevice("COM2", "/dev/ttyS1");
    }
    // The bytes waiting once n have arrived, or what came within 3 s.
    uint16_t Waiting(uint16_t n) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        CommStat stat;
        // Queries at least once, whatever the clock says, and consumes nothing: the counted bytes
        // are still there for readComm.
        do commError(id, &stat);
        while (stat.inQueue < n && std::chrono::steady_clock::now() < deadline);
        return stat.inQueue;
    }
    qbxtest::PtyPair pty;
    // Stays -1 if SetUp stops at a failed assertion. TearDown runs even then, and closeComm
    // answers a negative id with an error.
    int16_t id = -1;
};

TEST(CommDcb, ModeStringsAndTheirErrors) {
    struct Case {
        const char* mode;
        int16_t result;
        // The defaults let failing rows give just a mode and a result; the line values are not
        // compared for those.
        uint32_t baud = 0;
        uint8_t parity = 0, bits = 0, stop = 0;
    };
    // The numbers just above 2^32 would wrap in 32 bits to a valid 9600 and 8, so they prove the
    // range is checked before narrowing. The accepted rows also vary letter case and spacing.
    const Case cases[] = {
        {"COM2:2400,n,8,1", 0, 2400, ParityNone, 8, OneStopBit},
        {"com1:9600,E,7,2", 0, 9600, ParityEven, 7, TwoStopBits},
        {"COM4: 115200, o, 5, 1.5", 0, 115200, ParityOdd, 5, One5StopBits},
        {"COM3:57600,m,6,1", 0, 57600, ParityMark, 6, OneStopBit},
        {"COM3:38400,s,8,1", 0, 38400, ParitySpace, 8, OneStopBit},
        {"COM1:9600 ,n ,8 ,2 ", 0, 9600, ParityNone, 8, TwoStopBits},
        {"COM5:2400,n,8,1", CommErrBadId},
        {"LPT1:2400,n,8,1", CommErrBadId},
        {"COM2:2401,n,8,1", CommErrBaudRate},
        {"COM2:4294976896,n,8,1", CommErrBaudRate},  // 2^32 + 9600
        {"COM2:99999999999999999999999,n,8,1", CommErrBaudRate},
        {"COM2:2400,n,4294967304,1", CommErrByteSize},  // 2^32 + 8
        {"COM2:2400,n,9,1", CommErrByteSize},
        {"COM2:2400,n,4,1", CommErrByteSize},
        {"COM2:2400,x,8,1", CommErrDefault},
        {"COM2:2400,n,8,3", CommErrDefault},
        {"COM2:2400,n,8", CommErrDefault},
        {"COM2:2400,n,8,1,x", CommErrDefault},
        {"COM2", CommErrDefault},
        {"", CommErrDefault},
    };
    for (const Case& c : cases) {
        CommDcb dcb;
        // No row uses 77, so a failed parse that wrote the rate would show.
        dcb.baudRate = 77;
        EXPECT_EQ(buildCommDcb(c.mode, &dcb), c.result) << c.mode;
        if (c.result != 0) {
            EXPECT_EQ(dcb.baudRate, 77u) << c.mode;  // untouched on failure
            continue;
        }
        // Ids count from zero: in "COM2:..." character 3 is '2', and '2' - '1' gives 1.
        EXPECT_EQ(dcb.id, c.mode[3] - '1') << c.mode;
        EXPECT_EQ(dcb.baudRate, c.baud) << c.mode;
        EXPECT_EQ(dcb.parity, c.parity) << c.mode;
        EXPECT_EQ(dcb.byteSize, c.bits) << c.mode;
        EXPECT_EQ(dcb.stopBits, c.stop) << c.mode;
    }
}

TEST(Comm, OpenErrorsAndClosedPorts) {
    EXPECT_EQ(openComm("COM9", InQueue, OutQueue), CommErrBadId);
    EXPECT_EQ(openComm(nullptr, InQueue, OutQueue), CommErrBadId);
    // Naming a device does not open it, so a missing path is accepted here and fails in openComm.
    ASSERT_TRUE(setPortDevice("COM1", "/nonexistent/tty"));
    EXPECT_EQ(openComm("COM1", InQueue, OutQueue), CommErrHardware);
    EXPECT_FALSE(setPortDevice("COM7", "/dev/null"));
    EXPECT_FALSE(setPortDevice("COM1", ""));
    // The refused empty name left the earlier device in place, and the lookup ignores letter case.
    EXPECT_STREQ(portDevice("com1"), "/nonexistent/tty");
    setPortDevice("COM1", "/dev/ttyS0");
    EXPECT_STREQ(portDevice("COM4"), "/dev/ttyS3");
    // Every operation treats a closed or negative id as a closed port.
    char buf[8];
    // Covers a negative id, two ids that belong to real but closed ports (COM1 and COM4), and one
    // past the last port.
    for (int16_t id : {int16_t(-1), int16_t(0), int16_t(3), int16_t(9)}) {
        EXPECT_LT(closeComm(id), 0);
        EXPECT_EQ(readComm(id, buf, sizeof buf), 0);
        EXPECT_EQ(writeComm(id, "x", 1), 0);
        EXPECT_EQ(commEventMask(id, CommEvRxChar), 0);
        EXPECT_EQ(setCommEventMask(id, CommEvRxChar), nullptr);
        EXPECT_LT(flushComm(id, FlushReceive), 0);
        CommDcb dcb;
        dcb.id = id;
        // A valid rate, so the refusal has to come from the id.
        dcb.baudRate = 9600;
        EXPECT_LT(setCommState(&dcb), 0);
    }
    int fds[MaxPorts];
    EXPECT_EQ(commWaitFds(fds, MaxPorts), 0);
}

// SetUp already holds COM2 open.
TEST_F(CommPty, SecondOpenIsRefused) { EXPECT_EQ(openComm("COM2", InQueue, OutQueue), CommErrOpen); }

TEST_F(CommPty, StateSetsTheLine) {
    struct Case {
        const char* mode;
        uint32_t baud;
        speed_t speed;
        // With CMSPAR the parity bit is constant: PARODD beside it means mark, its absence means
        // space.
        tcflag_t parity;
        // Termios has a single flag for more than one stop bit, so 1.5 expects the same as 2.
        bool twoStop;
    };
    const Case cases[] = {
        {"COM2:2400,n,8,1", 19200, B19200, 0, false},
        {"COM2:2400,e,8,2", 9600, B9600, PARENB, true},
        {"COM2:2400,o,8,1.5", 38400, B38400, PARENB | PARODD, true},
        {"COM2:2400,m,8,1", 2400, B2400, PARENB | PARODD | CMSPAR, false},
        {"COM2:2400,s,8,1", 115200, B115200, PARENB | CMSPAR, false},
    };
    for (const Case& c : cases) {
        CommDcb dcb;
        ASSERT_EQ(buildCommDcb(c.mode, &dcb), 0);
        // The caller puts the real rate in; the mode string's only makes it valid.
        dcb.baudRate = c.baud;
        ASSERT_EQ(setCommState(&dcb), 0) << c.mode;
        struct termios t;
        // On Linux both ends of a pseudo-terminal share one set of modes, so the master shows what
        // was set on the slave.
        ASSERT_EQ(tcgetattr(pty.master(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.mode;
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8)) << c.mode;
        // A pseudo-terminal keeps no parity-enable bit; the kind of parity it keeps.
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR)) << c.mode;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << c.mode;
        EXPECT_NE(t.c_cflag & HUPCL, 0u) << c.mode;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << c.mode;
    }
    CommDcb bad;
    ASSERT_EQ(buildCommDcb("COM2:2400,n,8,1", &bad), 0);
    // The DCB was valid when built, so this shows setCommState checks the rate again itself.
    bad.baudRate = 12345;
    EXPECT_EQ(setCommState(&bad), CommErrBaudRate);
}

TEST_F(CommPty, BytesBothWaysWithTheReceiveEvent) {
    EXPECT_EQ(commEventMask(id, CommEvRxChar), 0);
    // The explicit length carries the embedded zero byte; 0xff shows that the line passes all
    // eight bits.
    ASSERT_TRUE(pty.write(std::string("hello\xff\x00!", 8)));
    EXPECT_EQ(receive(id, 8), std::string("hello\xff\x00!", 8));
    // The event goes with the data.
    EXPECT_EQ(commEventMask(id, CommEvRxChar), 0);

    std::string big(3000, 'q');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    // 3000 bytes go out in one call although the port was opened with an output queue of 100: that
    // size does not limit a write.
    ASSERT_EQ(writeComm(id, big.data(), int16_t(big.size())), int16_t(big.size()));
    std::vector<uint8_t> back = pty.read(big.size(), 3000);
    EXPECT_EQ(std::string(back.begin(), back.end()), big);

    ASSERT_TRUE(pty.write("xyz"));
    // The flush must find the bytes already there; any arriving after it would survive and fail
    // the empty read below.
    EXPECT_EQ(Waiting(3), 3);
    EXPECT_EQ(flushComm(id, FlushReceive), 0);
    char buf[8];
    EXPECT_EQ(readComm(id, buf, sizeof buf), 0);
    EXPECT_EQ(commError(id, nullptr), 0);
}

TEST_F(CommPty, AFullBufferTakesNoMoreAndLeavesTheRestWaiting) {
    ASSERT_TRUE(pty.write("0123456789"));
    ASSERT_EQ(Waiting(10), 10);
    char buf[5] = {0, 0, 0, 0, '#'};
    EXPECT_EQ(readComm(id, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(buf[4], '#') << "nothing past the size asked for";
    EXPECT_EQ(commError(id, nullptr), 0) << "a full buffer is no hang-up";
    // receive() reads only after seeing the event, so this also proves the event stays up while
    // bytes remain after a partial read.
    EXPECT_EQ(receive(id, 6), "456789");
}

TEST_F(CommPty, ClosingThePortHangsUpTheFarSide) {
    int fds[MaxPorts];
    ASSERT_EQ(commWaitFds(fds, MaxPorts), 1);
    // Checking for no hang-up while the port is open ties the later one to closeComm.
    EXPECT_FALSE(pty.hungUp(50));
    EXPECT_EQ(closeComm(id), 0);
    EXPECT_TRUE(pty.hungUp(3000));
    EXPECT_EQ(commWaitFds(fds, MaxPorts), 0);
    // Reopening brings the line back.
    id = openComm("COM2", InQueue, OutQueue);
    // The new id replaces the fixture's, so TearDown closes the reopened port.
    ASSERT_GE(id, 0);
    EXPECT_TRUE(waitFdsHave(id));
}

TEST_F(CommPty, AGoneFarSideIsAHangupAndLeavesTheWait) {
    ASSERT_TRUE(waitFdsHave(id));
    pty.closeMaster();
    EXPECT_EQ(writeComm(id, "x", 1), 0);  // nothing taken, nothing queued
    EXPECT_TRUE(hangupReported(id));
    // A hung-up descriptor makes poll return immediately, so leaving it in the set would turn
    // every wait into a busy loop.
    EXPECT_FALSE(waitFdsHave(id));
    // A dead line is still seen as such, not as data.
    char buf[8];
    EXPECT_LE(readComm(id, buf, sizeof buf), 0);
    // hangupReported() has already seen this error once; it must persist, not clear on being read.
    EXPECT_TRUE(commError(id, nullptr) & CommErrHangup);
}

// COM1 and the exec: terminal go back to their defaults after each test, failed or not.
class CommExec : public ::testing::Test {
protected:
    void TearDown() override {
        setExecTerminal("xterm");
        setPortDevice("COM1", "/dev/ttyS0");
    }
};

TEST_F(CommExec, CommandCarriesBytesBothWaysAndEndsOnClose) {
    std::string pidFile =
        (std::filesystem::temp_directory_path() / ("qbxcomm_" + std::to_string(getpid()) + ".pid")).string();
    // Order matters. Raw mode without echo comes first so later bytes pass unchanged, and the pid
    // is written before "ready", so seeing that word means the file is complete. The final exec
    // keeps the shell's pid, so the file names the running cat.
    std::string device = "exec:stty raw -echo; echo $$ > " + pidFile + "; printf ready; exec cat";
    ASSERT_TRUE(setPortDevice("COM1", device.c_str()));
    int16_t id = openComm("COM1", InQueue, OutQueue);
    ASSERT_GE(id, 0);
    setCommEventMask(id, CommEvRxChar);
    CommDcb dcb;
    ASSERT_EQ(buildCommDcb("COM1:2400,n,8,1", &dcb), 0);
    dcb.baudRate = 19200;
    EXPECT_EQ(setCommState(&dcb), 0);
    EXPECT_EQ(receive(id, 5), "ready");
    ASSERT_EQ(writeComm(id, "ping\x01\xfe", 6), 6);
    EXPECT_EQ(receive(id, 6), "ping\x01\xfe");

    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    // An unreadable file leaves 0, and kill with pid 0 would address the test's own process group.
    ASSERT_GT(child, 0);
    EXPECT_EQ(closeComm(id), 0);
    // Hung up and reaped: the process is gone, not a zombie.
    EXPECT_EQ(kill(child, 0), -1);
    // Signal 0 delivers nothing and still succeeds on an unreaped child, so ESRCH proves the
    // reaping as well.
    EXPECT_EQ(errno, ESRCH);
    std::remove(pidFile.c_str());
}

// As under a terminal emulator: the screen's size, the TERM asked for, and
// the kernel's ordinary line modes, which setting the line's rate keeps.
TEST_F(CommExec, CommandSeesTheScreenSizeTermAndOrdinaryModes) {
    // Must precede openComm, which starts the command: a process gets its environment when it
    // starts.
    setExecTerminal("vt100");
    // The modes print as bare words when on and with a leading minus when off, so "icanon echo"
    // means both are on.
    ASSERT_TRUE(
        setPortDevice("COM1",
                      "exec:read x; printf '[%s|%s|' \"$TERM\" \"$(stty size)\"; "
                      "stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon\\|-\\?echo' | tr '\\n' ' '; printf ']'"));
    int16_t id = openComm("COM1", InQueue, OutQueue);
    ASSERT_GE(id, 0);
    setCommEventMask(id, CommEvRxChar);
    CommDcb dcb;
    ASSERT_EQ(buildCommDcb("COM1:19200,n,8,1", &dcb), 0);
    EXPECT_EQ(setCommState(&dcb), 0);
    // The command blocks in read until this line arrives, so stty reports the modes as they stand
    // after setCommState.
    ASSERT_EQ(writeComm(id, "go\r", 3), 3);
    // The line echoes and turns Return into a new line, as a shell's terminal does.
    const std::string expected = "go\r\n[vt100|24 80|icanon echo ]";
    EXPECT_EQ(receive(id, expected.size()), expected);
    EXPECT_EQ(closeComm(id), 0);
}

// The port is flushed when it opens; a command may have printed its prompt by then.
TEST_F(CommExec, FlushingKeepsWhatTheCommandWrote) {
    ASSERT_TRUE(setPortDevice("COM1", "exec:printf 'ready\\n'; exec cat"));
    int16_t id = openComm("COM1", InQueue, OutQueue);
    ASSERT_GE(id, 0);
    setCommEventMask(id, CommEvRxChar);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Waits without reading, so the output is still pending when the flushes run.
    while (!(commEventMask(id, 0) & CommEvRxChar))
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the command printed nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // all of its line
    // On the pseudo-terminal device the same call empties the input; for a command it succeeds and
    // discards nothing.
    EXPECT_EQ(flushComm(id, FlushReceive), 0);
    EXPECT_EQ(flushComm(id, FlushTransmit), 0);
    // Seven bytes for the six printed: the terminal turns the newline into "\r\n".
    EXPECT_EQ(receive(id, 7), "ready\r\n");
    EXPECT_EQ(closeComm(id), 0);
}

TEST_F(CommExec, ACommandThatEndsHangsUpAfterItsLastBytes) {
    ASSERT_TRUE(setPortDevice("COM1", "exec:printf bye"));
    int16_t id = openComm("COM1", InQueue, OutQueue);
    ASSERT_GE(id, 0);
    setCommEventMask(id, CommEvRxChar);
    // Comes before hangupReported(), whose reads would swallow these bytes.
    EXPECT_EQ(receive(id, 3), "bye");
    EXPECT_TRUE(hangupReported(id));
    EXPECT_FALSE(waitFdsHave(id));
    EXPECT_EQ(closeComm(id), 0);
}

TEST(CommTcp, ConnectionCarriesBytesBothWaysAndSeesThePeerGo) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Once listening, the kernel completes a connection by itself, so openComm can return before
    // accept is called and one thread is enough.
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    // The bind used port 0, which lets the kernel choose a free one; this reads back its choice.
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string device = "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    ASSERT_TRUE(setPortDevice("COM3", device.c_str()));

    int16_t id = openComm("COM3", InQueue, OutQueue);
    ASSERT_GE(id, 0);
    setCommEventMask(id, CommEvRxChar);
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // The host's first words, sent before the open's flushes, are kept.
    ASSERT_EQ(send(peer, "login: ", 7, 0), 7);
    // Gives loopback time to deliver, so the flushes run with the greeting waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(flushComm(id, FlushTransmit), 0);
    EXPECT_EQ(flushComm(id, FlushReceive), 0);
    EXPECT_EQ(receive(id, 7), "login: ");
    CommDcb dcb;
    ASSERT_EQ(buildCommDcb("COM3:2400,e,7,2", &dcb), 0);
    EXPECT_EQ(setCommState(&dcb), 0);  // a connection has no line settings

    ASSERT_EQ(writeComm(id, "atd555\r\n", 8), 8);
    char buf[16] = {};
    // TCP may split the bytes over several segments; MSG_WAITALL waits for all eight.
    ASSERT_EQ(recv(peer, buf, 8, MSG_WAITALL), 8);
    EXPECT_EQ(std::string(buf, 8), "atd555\r\n");
    ASSERT_EQ(send(peer, "CONNECT\xff", 8, 0), 8);
    EXPECT_EQ(receive(id, 8), "CONNECT\xff");
    EXPECT_TRUE(waitFdsHave(id));

    close(peer);
    EXPECT_TRUE(hangupReported(id));
    EXPECT_FALSE(waitFdsHave(id));
    EXPECT_EQ(closeComm(id), 0);
    close(listener);
    setPortDevice("COM3", "/dev/ttyS2");
}

TEST(CommTcp, NobodyListeningFailsTheOpen) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding without listening serves just to learn a free port number.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);  // a port just freed: nothing listens there
    std::string device = "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    ASSERT_TRUE(setPortDevice("COM3", device.c_str()));
    EXPECT_EQ(openComm("COM3", InQueue, OutQueue), CommErrHardware);
    // The address is not parsed when it is set; the lack of a port shows up as a failed open.
    ASSERT_TRUE(setPortDevice("COM3", "tcp:nocolon"));
    EXPECT_EQ(openComm("COM3", InQueue, OutQueue), CommErrHardware);
    setPortDevice("COM3", "/dev/ttyS2");
}

}  // namespace
