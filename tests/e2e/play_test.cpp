// A whole game through the real program: the headless client dials the
// practice relay on a pseudo-terminal, logs in, starts the relay, joins,
// flies, dies, joins again and quits back to the terminal. Screenshots
// along the way are checked where each window shows on the 640x480 screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/png.h"

namespace {

struct Rect { int x0, y0, x1, y1; };  // screen pixels, end exclusive
// Where the windows of the play layout land on the screen (menu bar 18 rows).
constexpr Rect Console{10, 30, 590, 380};
constexpr Rect RaceBoxes{2, 322, 300, 392};
constexpr Rect OwnShipArea{178, 196, 198, 216};   // the middle of the tactical view
constexpr Rect Galactic{376, 20, 625, 268};
constexpr Rect WarpBar{440, 326, 530, 332};
constexpr Rect MessageStrip{2, 396, 490, 478};
constexpr Rect MessageTop{2, 20, 490, 240};      // seen only while the message window is raised
constexpr Rect TerminalText{10, 20, 590, 360};   // the console's rows above its bottom rule

struct Shots {
    std::string dir;
    plat::Surface get(const std::string& name) const {
        plat::Surface s;
        EXPECT_TRUE(plat::loadPng((dir + "/" + name + ".png").c_str(), s)) << name;
        return s;
    }
};

bool R(uint32_t c) { return ((c >> 16) & 0xFF) > 128; }
bool G(uint32_t c) { return ((c >> 8) & 0xFF) > 128; }
bool B(uint32_t c) { return (c & 0xFF) > 128; }

template <typename Pred>
int Count(const plat::Surface& s, Rect r, Pred pred) {
    int n = 0;
    for (int y = r.y0; y < r.y1 && y < s.height; ++y)
        for (int x = r.x0; x < r.x1 && x < s.width; ++x) n += pred(s.at(x, y) & 0xFFFFFF);
    return n;
}
int Lit(const plat::Surface& s, Rect r) { return Count(s, r, [](uint32_t c) { return c != 0; }); }
int White(const plat::Surface& s, Rect r) { return Count(s, r, [](uint32_t c) { return c == 0xFFFFFF; }); }
int Differ(const plat::Surface& a, const plat::Surface& b, Rect r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}
// Lines of text on the white console: runs of rows with dark pixels.
int TextLines(const plat::Surface& s, Rect r) {
    int lines = 0;
    bool inLine = false;
    for (int y = r.y0; y < r.y1; ++y) {
        bool dark = Count(s, Rect{r.x0, y, r.x1, y + 1}, [](uint32_t c) { return c != 0xFFFFFF; }) > 0;
        lines += dark && !inLine;
        inLine = dark;
    }
    return lines;
}
int Area(Rect r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

// The four race colours of the insignia: yellow, red, green and cyan pixels.
int RaceColoursIn(const plat::Surface& s, Rect r) {
    int yellow = Count(s, r, [](uint32_t c) { return R(c) && G(c) && !B(c); });
    int red = Count(s, r, [](uint32_t c) { return R(c) && !G(c) && !B(c); });
    int green = Count(s, r, [](uint32_t c) { return !R(c) && G(c) && !B(c); });
    int cyan = Count(s, r, [](uint32_t c) { return !R(c) && G(c) && B(c); });
    return (yellow > 5) + (red > 5) + (green > 5) + (cyan > 5);
}
int Klingon(const plat::Surface& s, Rect r) { return Count(s, r, [](uint32_t c) { return !R(c) && G(c) && !B(c); }); }

// Runs the program to its end (or kills it after 45 s, before the test's own
// time limit, so the failure says why); returns its exit status.
int RunProgram(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    for (int waited = 0; waited < 45000; waited += 50) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -2;
}

}  // namespace

TEST(EndToEnd, DialLogInPlayDieEnterAgainAndQuit) {
    std::string dirTemplate = ::testing::TempDir() + "qbx-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
    Shots shots{dirTemplate};
    const std::string bin = QBX_BIN_DIR;
    const std::string script = shots.dir + "/play.txt";
    {
        std::ofstream out(script);
        const std::string d = shots.dir + "/";
        // Wide gaps: a loaded machine (the sanitizer build beside the others)
        // can take well over a second to bring up the entry window.
        out << "500 alt d\n"                         // Dial
               "1500 text pilot\n1600 char \\r\n"    // login
               "2000 text secret\n2100 char \\r\n"   // password
               "2600 shot " << d << "term.png\n"
               "2700 alt n\n"                        // Start ELX
               "5300 shot " << d << "entry.png\n"
               "5400 move 200 350\n5500 char c\n"    // a Klingon cruiser
               "7000 move 188 206\n"
               "7100 shot " << d << "play_a.png\n"
               "7200 char 5\n"                       // warp 5
               "7300 click right 300 100\n"          // course toward the pointer
               "7500 click left 250 150\n"           // torpedo
               "7600 click middle 200 100\n"         // phaser
               "7700 char s\n"                       // shield
               "9500 shot " << d << "play_b.png\n"
               "9600 alt p\n"                        // player list, window raised
               "10400 shot " << d << "plist.png\n"
               "10600 alt p\n"
               "19000 shot " << d << "again.png\n"   // died: the entry window is back
               "19100 move 200 350\n19200 char c\n"
               "21000 move 188 206\n"
               "21100 shot " << d << "play_c.png\n"
               "21200 char Q\n"
               "23000 shot " << d << "back.png\n"
               "23100 quit\n";
    }
    const std::string relay = "exec:" + bin + "/elxsim --seed 5 --bots 12 --die-after 8";
    ASSERT_EQ(RunProgram({bin + "/quillbex", "--headless", "--script", script, "--port", "COM2=" + relay}), 0)
        << "-2: still running after 45 s";

    plat::Surface term = shots.get("term"), entry = shots.get("entry"), a = shots.get("play_a"), b = shots.get("play_b");
    plat::Surface plist = shots.get("plist"), again = shots.get("again"), c = shots.get("play_c"), back = shots.get("back");

    EXPECT_GT(White(term, Console), Area(Console) / 2) << "the terminal";
    EXPECT_LT(White(entry, Console), Area(Console) / 4) << "the terminal gave way";
    EXPECT_EQ(RaceColoursIn(entry, RaceBoxes), 4) << "the entry window's race boxes";

    EXPECT_GE(Klingon(a, OwnShipArea), 5) << "the own Klingon ship in the middle of the tactical view";
    EXPECT_GE(Klingon(c, OwnShipArea), 5) << "and again after re-entry";
    EXPECT_GT(Lit(a, Galactic), 300) << "planets and letters on the galactic map";
    EXPECT_GT(Differ(a, b, Galactic), 20) << "the letters move";
    EXPECT_GT(Lit(b, WarpBar), Lit(a, WarpBar) + 100) << "the warp gauge rose";
    EXPECT_GT(White(a, MessageStrip), 100) << "the welcome message";
    EXPECT_GT(Differ(a, c, MessageStrip), 50) << "kill and join messages arrived";
    EXPECT_GT(White(plist, MessageTop), 300) << "the player list";
    EXPECT_GT(Differ(plist, b, MessageTop), 1000);
    EXPECT_EQ(RaceColoursIn(again, RaceBoxes), 4) << "after the death the entry window again";
    EXPECT_GT(White(back, Console), Area(Console) / 2) << "back at the terminal";
    EXPECT_EQ(TextLines(back, TerminalText), TextLines(term, TerminalText) + 1)
        << "the \"elx\" line and a fresh prompt, no packet bytes, after a game";
    if (!std::getenv("QBX_KEEP_SHOTS")) std::filesystem::remove_all(shots.dir);
}

// The relay's packets are no text: when the player leaves the entry window
// the terminal holds the "elx" line and a fresh prompt, no packet bytes.
TEST(EndToEnd, QuittingFromTheEntryWindowLeavesNoPacketBytesInTheTerminal) {
    std::string dir = ::testing::TempDir() + "qbx-quit-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    Shots shots{dir};
    const std::string bin = QBX_BIN_DIR;
    {
        std::ofstream out(dir + "/quit.txt");
        out << "500 alt d\n1500 text pilot\n1600 char \\r\n2000 text secret\n2100 char \\r\n"
               "2600 shot " << dir << "/term.png\n"
               "2700 alt n\n"                          // Start ELX
               "5300 shot " << dir << "/entry.png\n"
               "5400 click left 338 356\n"             // the entry window's quit box
               "8000 shot " << dir << "/back.png\n8100 quit\n";
    }
    const std::string relay = "exec:" + bin + "/elxsim --seed 5 --bots 3";
    ASSERT_EQ(RunProgram({bin + "/quillbex", "--headless", "--script", dir + "/quit.txt", "--port", "COM2=" + relay}), 0)
        << "-2: still running after 45 s";
    plat::Surface term = shots.get("term"), entry = shots.get("entry"), back = shots.get("back");
    ASSERT_EQ(RaceColoursIn(entry, RaceBoxes), 4) << "the relay started";
    ASSERT_GT(White(back, Console), Area(Console) / 2) << "back at the terminal";
    // The prompt line became "$ elx"; after it a blank line and the new prompt.
    EXPECT_EQ(TextLines(back, TerminalText), TextLines(term, TerminalText) + 1);
    std::filesystem::remove_all(dir);
}

TEST(EndToEnd, ARealShellOnThePtyStartsTheRelay) {
    std::string dir = ::testing::TempDir() + "qbx-shell-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string bin = QBX_BIN_DIR;
    {
        std::ofstream out(dir + "/shell.txt");
        out << "1500 text elxsim --relay --bots 3\n1600 char \\r\n"
               "4000 shot " << dir << "/entry.png\n4100 quit\n";
    }
    // A remote shell's terminal is cooked; the console types the relay command.
    const std::string shell = "exec:stty sane; PATH=" + bin + ":$PATH PS1='$ ' exec sh -i";
    ASSERT_EQ(RunProgram({bin + "/quillbex", "--headless", "--script", dir + "/shell.txt", "--port", "COM2=" + shell}), 0)
        << "-2: still running after 45 s";
    plat::Surface entry;
    ASSERT_TRUE(plat::loadPng((dir + "/entry.png").c_str(), entry));
    EXPECT_EQ(RaceColoursIn(entry, RaceBoxes), 4);
    EXPECT_LT(White(entry, Console), Area(Console) / 4);
    std::filesystem::remove_all(dir);
}
