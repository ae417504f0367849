// The line's life through the whole program: a far side that goes away,
// a call made again, open failures that say why, a far side that stops
// reading. The far side is a scripted peer: a shell script run on the
// port's pseudo-terminal, or the test itself on the pty's master.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "link/serial.h"
#include "link/vtemu.h"
#include "menu/program.h"
#include "protocol/data.h"
#include "text/screen_text.h"

namespace qbxprogram {
namespace {

using Clock = std::chrono::steady_clock;

class LineTest : public ProgramTest {
protected:
    // Runs the next step once the condition holds; fails with `what` after ms.
    void Until(std::function<bool()> holds, std::string what, int ms = 2000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        auto check = std::make_shared<Step>();
        *check = [this, holds, what, deadline, check] {
            if (holds()) return;
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "waited in vain for " << what;
                return;
            }
            usleep(2000);
            steps.next(*check);
        };
        then(*check);
    }

    // The peer: one script, told apart by its runs (the first call, the next).
    void Peer(const std::string& firstRun, const std::string& laterRuns) {
        std::string script = tempDir + "/peer.sh", marker = tempDir + "/called";
        std::ofstream(script) << "if [ -e " << marker << " ]; then\n"
                              << laterRuns << "\nfi\ntouch " << marker << "\n" << firstRun << "\n";
        plat::setPortDevice("COM2", ("exec:sh " + script).c_str());
    }

    static bool ConsoleShows(const std::string& text) {
        for (int16_t row = 0; row < NUM_ROWS; ++row)
            if (std::string(VtRowForTest(row), NUM_COLUMNS).find(text) != std::string::npos) return true;
        return false;
    }

    // A shell that answers a dial as a modem and asks for a login.
    static constexpr const char* Modem = "head -c 3 >/dev/null; printf 'CONNECT 19200\\r\\n\\r\\nlogin: '; exec sleep 30";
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
    plat::Surface ref = qbxtext::Rendered(qbxtext::SixByTen(), text, 0xFFFFFF, 0);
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
    Peer("printf '\\362\\003\\041\\060\\260'; sleep 0.3; printf '\\357\\000\\362\\003\\041'; head -c 1 >/dev/null; exit 3",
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

}  // namespace
}  // namespace qbxprogram
