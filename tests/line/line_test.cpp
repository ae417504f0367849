// The line's life through the whole program: a far side that goes away,
// a call made again, open failures that say why, a far side that stops
// reading. The far side is a scripted peer: a shell script run on the
// port's pseudo-terminal, or the test itself on the pty's master.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "link/serial.h"
#include "link/vtemu.h"
#include "link/vtmodern.h"
#include "menu/program.h"
#include "protocol/data.h"
#include "text/screen_text.h"

namespace qbxprogram {
namespace {

using Clock = std::chrono::steady_clock;

class LineTest : public ProgramTest {
protected:
    // Runs the next step once the condition holds; fails with `what` after
    // ms, counted from when the step is reached.
    struct Poll {
        LineTest* test;
        std::function<bool()> holds;
        std::string what;
        int ms;
        Clock::time_point deadline{};
        void operator()() {
            if (deadline == Clock::time_point{}) deadline = Clock::now() + std::chrono::milliseconds(ms);
            if (holds()) return;
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "waited in vain for " << what;
                return;
            }
            usleep(2000);
            test->steps.next(*this);
        }
    };
    void Until(std::function<bool()> holds, std::string what, int ms = 2000) {
        then(Poll{this, std::move(holds), std::move(what), ms});
    }

    // The peer: one script, told apart by its runs (the first call, the next).
    void Peer(const std::string& firstRun, const std::string& laterRuns) {
        std::string script = tempDir + "/peer.sh", marker = tempDir + "/called";
        // A relay sets its line raw, as the practice relay does.
        std::ofstream(script) << "stty raw -echo\nif [ -e " << marker << " ]; then\n"
                              << laterRuns << "\nfi\ntouch " << marker << "\n" << firstRun << "\n";
        plat::setPortDevice("COM2", ("exec:sh " + script).c_str());
    }

    // The console's rows holding text, in either terminal, whichever the console runs.
    static int ConsoleRowsWith(const std::string& text) {
        int rows = 0;
        for (int16_t row = 0; row < NUM_ROWS; ++row) {
            std::string line(VtRowForTest(row), NUM_COLUMNS);
            if (TerminalInUse() == TerminalMode::Modern)
                for (int column = 0; column < NUM_COLUMNS; ++column)
                    line[size_t(column)] = char(VmViewCell(row, column).ch);
            rows += line.find(text) != std::string::npos;
        }
        return rows;
    }
    static bool ConsoleShows(const std::string& text) { return ConsoleRowsWith(text) > 0; }

    // A shell that answers a dial as a modem and asks for a login.
    static constexpr const char* Modem =
        "head -c 3 >/dev/null; printf 'CONNECT 19200\\r\\n\\r\\nlogin: '; exec sleep 30";
};

bool NoChildLeft() {
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

int WaitFds() {
    int fds[plat::MaxWaitFds];
    return plat::commWaitFds(fds, plat::MaxWaitFds);
}

// The white-on-black text anywhere in the window as the screen shows it.
bool ScreenShows(const std::string& text, plat::Wnd* wnd) {
    plat::Rect client = plat::clientRect(wnd);
    plat::Point origin = plat::clientToScreen(wnd, plat::Point{0, 0});
    plat::Rect area{origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
    plat::composeScreen();
    const plat::Surface& s = plat::screen();
    // In the program's own 6x10 face, which lives as long as the program.
    plat::Surface ref = qbxtext::Rendered(hfnt6x10, text, 0xFFFFFF, 0);
    for (int y = area.top; y + ref.height <= area.bottom; ++y)
        for (int x = area.left; x + ref.width <= area.right; ++x) {
            bool same = true;
            for (int j = 0; j < ref.height && same; ++j)
                for (int i = 0; i < ref.width && same; ++i)
                    same = ((ref.at(i, j) & 0xFFFFFF) != 0) == ((s.at(x + i, y + j) & 0xFFFFFF) != 0);
            if (same) return true;
        }
    return false;
}

// The relay enters, acknowledges, starts a packet and dies while the
// player plays: the terminal comes back and says why, the relay is reaped,
// and a new call is not taken for the rest of that packet.
TEST_F(LineTest, RelayDyingInPlayReturnsToTheTerminalAndTheNextCallWorks) {
    Peer("printf '\\362\\003\\041\\060\\260'; sleep 0.3; printf '\\357\\000\\362\\003\\041';"
         " head -c 1 >/dev/null; exit 3",
         Modem);
    then([] { SerialReopen(); });
    Until([] { return GetState() == ST_ENTER; }, "the entry window");
    then([] {
        // The very first entry packet's counts and open races.
        EXPECT_EQ(game.raceCount[0], 2);
        EXPECT_EQ(game.raceCount[1], 1);
        EXPECT_EQ(game.raceCount[2], 3);
        EXPECT_EQ(game.raceCount[3], 0);
        EXPECT_EQ(game.openRaces, 11);
    });
    Until([] { return GetState() == ST_PLAY; }, "play");
    then([this] { Alt('a'); });  // a request to the relay, which ends it
    auto start = std::make_shared<Clock::time_point>();
    then([start] { *start = Clock::now(); });
    Until([] { return GetState() == ST_COMM; }, "the terminal");
    then([this, start] {
        EXPECT_LT(Clock::now() - *start, std::chrono::seconds(2));
        EXPECT_TRUE(plat::isVisible(hWndConsole));
        EXPECT_TRUE(ConsoleShows("Line closed: relay exited (status 3)"));
        EXPECT_TRUE(NoChildLeft()) << "the relay was not reaped";
        EXPECT_EQ(WaitFds(), 0) << "a closed line keeps the idle wait busy";
        Alt('d');
    });
    Until([] { return ConsoleShows("login:"); }, "the login prompt after the new call");
    then([this] {
        EXPECT_TRUE(ConsoleShows("CONNECT 19200"));
        EXPECT_EQ(GetState(), ST_COMM);
        Choose(504);  // the play screen's message window keeps the line's end
    });
    then([] { EXPECT_TRUE(ScreenShows("Line closed: relay exited (status 3)", hWndMess)); });
    Run();
}

// The relay killed from outside during play: the same return, with the signal.
TEST_F(LineTest, RelayKilledInPlayIsToldWithItsSignal) {
    const std::string pidFile = tempDir + "/relay.pid";
    Peer("echo $$ > " + pidFile + "; printf '\\362\\003\\041\\060\\260'; sleep 0.3;"
         " printf '\\357\\000 '; exec sleep 30",  // an empty packet is taken when a byte follows
         Modem);
    then([] { SerialReopen(); });
    Until([] { return GetState() == ST_PLAY; }, "play");
    then([pidFile] {
        pid_t relay = 0;
        std::ifstream(pidFile) >> relay;
        ASSERT_GT(relay, 0);
        kill(relay, SIGKILL);
    });
    Until([] { return ConsoleShows("Line closed: relay ended by signal 9 (Killed)"); }, "the terminal");
    then([] {
        EXPECT_EQ(GetState(), ST_COMM);
        EXPECT_TRUE(NoChildLeft()) << "the relay was not reaped";
    });
    Run();
}

// Hang Up in the middle of a control sequence: the next call's answer is
// read as text, not as the rest of that sequence.
TEST_F(LineTest, HangUpInsideAControlSequenceThenDialShowsTheModem) {
    Peer("printf 'hello\\033['; exec sleep 30", Modem);
    then([] { SerialReopen(); });
    Until([] { return ConsoleShows("hello"); }, "the first call's text");
    then([this] { Choose(403); });
    then([this] { Alt('d'); });
    Until([] { return ConsoleShows("CONNECT 19200"); }, "the modem's answer");
    Run();
}

// Hang Up while the relay runs ends the call and the relay with it: the
// terminal comes back, and the next call is read there.
TEST_F(LineTest, HangUpInTheEntryWindowReturnsToTheTerminal) {
    Peer("printf '\\362\\003\\041\\060\\260'; exec sleep 30", Modem);
    then([] { SerialReopen(); });
    Until([] { return GetState() == ST_ENTER; }, "the entry window");
    then([this] { Choose(403); });
    then([this] {
        EXPECT_EQ(GetState(), ST_COMM);
        EXPECT_TRUE(plat::isVisible(hWndConsole));
        Alt('d');
    });
    Until([] { return ConsoleShows("login:"); }, "the login prompt after the new call");
    Run();
}

// The practice relay on an exec: line, dialled the moment it starts (as a
// Dial after a hang-up does): each call shows the dial line once, the
// line's rate and one login prompt, as the first call of a session does.
TEST_F(LineTest, DialRightAfterTheRelayStartsIsAnsweredOnce) {
    then([] {
        plat::setPortDevice("COM2", "exec:" QBX_BIN_DIR "/elxsim");
        SerialReopen();
    });
    then([this] { Alt('d'); });
    Until([] { return ConsoleShows("login:"); }, "the first call's login prompt");
    then([this] { Choose(403); });
    then([this] { Alt('d'); });
    Until([] { return ConsoleRowsWith("login:") >= 2; }, "the second call's login prompt");
    // Long enough for a doubled prompt to arrive.
    auto since = std::make_shared<Clock::time_point>();
    then([since] { *since = Clock::now(); });
    Until([since] { return Clock::now() - *since > std::chrono::milliseconds(300); }, "a pause");
    then([] {
        EXPECT_EQ(ConsoleRowsWith("atd"), 2) << "a dial line echoed by the terminal";
        EXPECT_EQ(ConsoleRowsWith("CONNECT 19200"), 2);
        EXPECT_EQ(ConsoleRowsWith("login:"), 2) << "a login asked twice";
    });
    Run();
}

// The line of a call in the serial module, which a box names.
int SerialLineOf(const std::string& call) {
    std::ifstream in(QBX_SOURCE_DIR "/src/link/serial.cpp");
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find(call) != std::string::npos && line.find("__LINE__") != std::string::npos) return n;
    return -1;
}

std::string FreedTcpPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);  // nothing listens there now
    return "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

// Every way an open fails keeps the box, naming the real call's line, and
// says on stderr which port, which device and the system's reason.
TEST_F(LineTest, OpenFailuresSayWhy) {
    // Root opens any file; a kernel file with no writer refuses even root.
    std::string unwritable = tempDir + "/locked";
    std::ofstream(unwritable) << "x";
    chmod(unwritable.c_str(), 0);
    if (geteuid() == 0) unwritable = "/sys/kernel/notes";
    SerialClose();  // the program lets go of the pty, which another then holds
    int holder = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    struct Case {
        std::string device, reason;
    };
    const Case cases[] = {
        {"/nonexistent/tty", "No such file or directory"},
        {pty.slavePath(), "Device or resource busy"},
        {unwritable, "Permission denied"},
        {FreedTcpPort(), "Connection refused"},
        {"exec:/nonexistent/relay --fast", "No such file or directory"},
    };
    const std::string box = "OpenComm() Error -10 In SERIAL:" + std::to_string(SerialLineOf("plat::openComm("));
    for (const Case& c : cases) {
        then([c, box] {
            plat::setPortDevice("COM2", c.device.c_str());
            ::testing::internal::CaptureStderr();
            SerialReopen();
            EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                      "quillbex: cannot open COM2 (" + c.device + "): " + c.reason + "\n");
            EXPECT_LT(idModemDev, 0);
        });
        then([this, c, box] {
            EXPECT_EQ(DialogCaption(), "System Error");
            EXPECT_EQ(ControlTextOf(plat::activeDialog(), plat::NoId),
                      box + "\ncannot open COM2 (" + c.device + "): " + c.reason);
            Key(plat::KeyReturn);
        });
    }
    then([holder] { close(holder); });
    Run();
}

// Fills the line's buffer towards the far side, as a peer that stops
// reading leaves it: until a pause lets no more in.
size_t FillLine(const std::string& slave) {
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::string filler(4096, 'f');
    size_t total = 0;
    for (size_t round = 1; round > 0; usleep(20000)) {
        round = 0;
        for (ssize_t n; (n = write(fd, filler.data(), filler.size())) > 0;) round += size_t(n);
        total += round;
    }
    close(fd);
    return total;
}

// A peer that stops reading: the transmit queue fills, the failure is shown
// once and counted every time, the program goes on answering, and what was
// queued goes out in order once the peer reads again.
TEST_F(LineTest, PeerThatStopsReadingFillsTheQueueAndIsToldOnce) {
    const std::string number(60, '7');  // a dial line of 65 bytes: the second no longer fits
    const std::string dial = "atd" + number + "\r\n";
    auto filled = std::make_shared<size_t>();
    auto failuresBefore = std::make_shared<int32_t>();
    then([this, number, filled, failuresBefore] {
        std::strcpy(options.phoneNumber, number.c_str());
        *filled = FillLine(pty.slavePath());
        *failuresBefore = SerialWriteFailures();
        ::testing::internal::CaptureStderr();
        Alt('d');
        Alt('d');
    });
    then([this] {
        EXPECT_EQ(DialogCaption(), "System Error");
        EXPECT_EQ(ControlTextOf(plat::activeDialog(), plat::NoId),
                  "WriteComm() Error 256 In SERIAL:" + std::to_string(SerialLineOf("plat::writeComm(")) +
                      "\ncannot write to COM2 (" + pty.slavePath() +
                      "): the transmit queue is full: the far side is not reading");
        Key(plat::KeyReturn);
    });
    then([this] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        auto start = Clock::now();
        Alt('d');
        Alt('p');  // and the window answers at once
        steps.next([this, start] {
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "a write waited";
            EXPECT_EQ(plat::activeDialog(), nullptr) << "told a second time";
            EXPECT_EQ(MenuText(301), "Show Playerlist\tAlt+P");
        });
    });
    then([this, failuresBefore] {
        EXPECT_EQ(SerialWriteFailures() - *failuresBefore, 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "quillbex: cannot write to COM2 (" + pty.slavePath() +
                      "): the transmit queue is full: the far side is not reading\n");
    });
    // The peer reads again: the filler, then the first dial whole and the
    // part of the second that fitted, sent by the loop as the line takes them.
    auto got = std::make_shared<Bytes>();
    Until([this, got, filled] {
        Bytes more = pty.read(*filled + 100 - got->size(), 5);
        got->insert(got->end(), more.begin(), more.end());
        return got->size() >= *filled + 100;
    }, "the queued bytes");
    then([got, filled, dial] {
        ASSERT_EQ(got->size(), *filled + 100);
        EXPECT_EQ(std::string(got->begin() + long(*filled), got->begin() + long(*filled) + 65), dial);
        EXPECT_EQ(std::string(got->begin() + long(*filled) + 65, got->end()), dial.substr(0, 35));
    });
    Run();
}

}  // namespace
}  // namespace qbxprogram
