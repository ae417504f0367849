// Ending well: the real program, wired to the practice relay, ends at once
// when a signal comes in the terminal, in the entry window, in play or with
// a message box open, and when its X server goes away in play. Each time the
// line is hung up and the relay reaped: this test adopts the program's
// orphans, so a relay left behind shows up as a child of its own.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/png.h"
#include "support/desktop.h"

using namespace qbxtest;

namespace {

constexpr int ReadyWithinMs = 30000;
constexpr int SignalEndWithinMs = 1000;
constexpr int DisplayEndWithinMs = 2000;
const char DroppedLine[] = "quillbex: unsaved option changes dropped";

struct Rect { int x0, y0, x1, y1; };  // screen pixels, end exclusive
constexpr Rect Console{10, 30, 590, 380};
constexpr Rect Galactic{376, 20, 625, 268};
constexpr Rect AboutBox{266, 198, 374, 300};

// How much of the rectangle has this colour, 0..1.
double Share(const plat::Surface& s, Rect r, uint32_t colour) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += (s.at(x, y) & 0xFFFFFF) == colour;
    return double(n) / ((r.x1 - r.x0) * (r.y1 - r.y0));
}

// Input that brings the program into a state, the last step a shot that
// shows it there; and how that shot is recognised.
struct State {
    const char* name;
    const char* script;
    bool (*shows)(const plat::Surface&);
    bool optionsChanged;
};

const char LogIn[] = "500 alt d\n1500 text pilot\n1600 char \\r\n2000 text secret\n2100 char \\r\n2700 alt n\n";
// Generous gaps: under a loaded machine the relay's entry window can take
// well over a second to come up, and a key before it is lost.
const char Join[] = "5400 move 200 350\n5500 char c\n";

const std::string TerminalScript = "800 shot ";
const std::string EntryScript = std::string(LogIn) + "4300 shot ";
const std::string PlayScript = std::string(LogIn) + Join + "8000 shot ";
// Communication Options: 1.5 stop bits, OK (the line is opened again); then Help > About
// (the bar without the Debug menu).
const std::string BoxScript =
    "400 click left 83 8\n700 click left 110 65\n1000 click left 310 314\n1200 click left 84 398\n"
    "2000 click left 268 8\n2300 click left 293 57\n2800 shot ";

const State States[] = {
    {"Terminal", TerminalScript.c_str(), [](const plat::Surface& s) { return Share(s, Console, 0xFFFFFF) > 0.5; },
     false},
    {"Entry", EntryScript.c_str(),
     [](const plat::Surface& s) { return Share(s, Console, 0xFFFFFF) < 0.25 && Share(s, Galactic, 0x808080) > 0.9; },
     false},
    {"Play", PlayScript.c_str(), [](const plat::Surface& s) { return Share(s, Galactic, 0x000000) > 0.5; }, false},
    {"MessageBox", BoxScript.c_str(), [](const plat::Surface& s) { return Share(s, AboutBox, 0xC0C0C0) > 0.5; },
     true},
};

const State& StateNamed(const std::string& name) {
    for (const State& s : States)
        if (name == s.name) return s;
    throw std::runtime_error("no state " + name);
}

// Processes whose parent is this test, other than those it already had.
std::vector<pid_t> Children(const std::vector<pid_t>& known = {}) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        pid_t pid = std::atoi(e->d_name);
        if (pid <= 0 || std::find(known.begin(), known.end(), pid) != known.end()) continue;
        std::string stat = readAll("/proc/" + std::string(e->d_name) + "/stat");
        size_t close = stat.rfind(')');
        int ppid = 0;
        if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 &&
            ppid == getpid())
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Children the program left to this test, by name and state (empty when
// none); they are ended.
std::string LeftBehind(const std::vector<pid_t>& known = {}) {
    std::string seen;
    for (pid_t p : Children(known)) {
        std::string stat = readAll("/proc/" + std::to_string(p) + "/stat");
        size_t open = stat.find('('), close = stat.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close + 2 < stat.size())
            seen += "  " + stat.substr(open, close + 3 - open) + "\n";  // its name and state
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    return seen;
}

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point t) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// One run of the real program against the practice relay.
class ProgramRun {
public:
    explicit ProgramRun(const State& state, const std::string& display) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        dir_ = (std::filesystem::temp_directory_path() / "qbxendXXXXXX").string();
        if (!mkdtemp(dir_.data())) return;
        std::ofstream(dir_ + "/script.txt") << state.script << dir_ << "/ready.png\n";
        const std::string bin = QBX_BIN_DIR;
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>\"$QBX_ERR\"", "sh", bin + "/quillbex",
                                         "--script", dir_ + "/script.txt", "--port",
                                         "COM2=exec:exec " + bin + "/elxsim --seed 3 --bots 3"};
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir_, "QBX_ERR=" + dir_ + "/stderr.txt"};
        if (display.empty()) {
            argv.push_back("--headless");
        } else {
            argv.insert(argv.end(), {"--scale", "1"});
            env.push_back("DISPLAY=" + display);
        }
        pid_ = spawn(argv, env);
    }

    ~ProgramRun() {
        if (pid_ > 0) reap(pid_, 0);
        std::filesystem::remove_all(dir_);
    }

    pid_t pid() const { return pid_; }

    // Waits for the shot that shows the state reached.
    bool ready(const State& state) {
        plat::Surface shot;
        bool taken = waitFor([&] { return plat::loadPng((dir_ + "/ready.png").c_str(), shot); }, ReadyWithinMs);
        return taken && state.shows(shot);
    }

    // Waits for the program's end, withinMs from since; false when it did not come in time.
    bool ended(Clock::time_point since, int withinMs, int& status, int& tookMs) {
        bool done = reap(pid_, std::max(0, withinMs - MsSince(since)), &status);
        tookMs = MsSince(since);
        pid_ = -1;
        return done;
    }

    std::string errors() const { return readAll(dir_ + "/stderr.txt"); }

private:
    std::string dir_;
    pid_t pid_ = -1;
};

int Occurrences(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

bool HaveDesktop() { return onPath("Xvfb"); }

struct SignalCase {
    bool window;
    const char* state;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << (c.window ? "window, " : "headless, ") << c.state << ", " << sigabbrev_np(c.signal);
}

std::string CaseName(const testing::TestParamInfo<SignalCase>& info) {
    const SignalCase& c = info.param;
    return std::string(c.window ? "Window" : "Headless") + c.state + sigabbrev_np(c.signal);
}

class EndingSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, EndsAtOnceHungUpWithTheRightStatus) {
    const SignalCase& c = GetParam();
    if (c.window && !HaveDesktop()) GTEST_SKIP() << "Xvfb comes with scripts/setup.sh";
    std::unique_ptr<Xvfb> x;
    if (c.window) {
        x = std::make_unique<Xvfb>();
        ASSERT_TRUE(x->ok());
    }
    const State& state = StateNamed(c.state);
    std::vector<pid_t> before = Children();
    ProgramRun run(state, x ? x->display() : "");
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(run.ready(state)) << "did not reach the state " << c.state << "\n" << run.errors();

    Clock::time_point sent = Clock::now();
    kill(run.pid(), c.signal);
    int status = 0, took = 0;
    bool ended = run.ended(sent, SignalEndWithinMs, status, took);
    std::string left = LeftBehind(before);
    ASSERT_TRUE(ended) << sigdescr_np(c.signal) << " did not end the program within " << SignalEndWithinMs << " ms";
    std::printf("ended %d ms after the signal\n", took);
    int expected = c.signal == SIGHUP ? 128 + SIGHUP : 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << "status " << status;
    EXPECT_EQ(left, "") << "processes of the line left behind";
    EXPECT_EQ(Occurrences(run.errors(), DroppedLine), state.optionsChanged ? 1 : 0) << run.errors();
}

std::vector<SignalCase> SignalCases() {
    std::vector<SignalCase> cases;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        for (const State& s : States) cases.push_back({true, s.name, sig});
        cases.push_back({false, "Play", sig});
        cases.push_back({false, "MessageBox", sig});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(SignalCases()), CaseName);

// The program in play under its own X server, GetParam() * 47 ms after the
// shot that shows it there, so each case meets it at a different moment.
class EndingInPlay : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!HaveDesktop()) GTEST_SKIP() << "Xvfb comes with scripts/setup.sh";
        ASSERT_TRUE(x_.ok());
        const State& play = StateNamed("Play");
        run_ = std::make_unique<ProgramRun>(play, x_.display());
        ASSERT_GT(run_->pid(), 0);
        ASSERT_TRUE(run_->ready(play)) << "did not reach play\n" << run_->errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam() * 47));
    }

    // Stops the X server, by either signal in turn; true when the program
    // ended within DisplayEndWithinMs of that, with nothing left behind.
    void StopTheServer() {
        Clock::time_point stopped = Clock::now();
        x_.stop(GetParam() % 2 ? SIGKILL : SIGTERM);
        int took = 0;
        bool ended = run_->ended(stopped, DisplayEndWithinMs, status_, took);
        std::string left = LeftBehind();
        ASSERT_TRUE(ended) << "the program outlived its display by " << DisplayEndWithinMs << " ms";
        std::printf("ended %d ms after the X server\n", took);
        EXPECT_EQ(left, "") << "processes of the line left behind";
    }

    int DisplayLines() const { return Occurrences(run_->errors(), "quillbex: display " + x_.display() + " lost\n"); }

    Xvfb x_;
    std::unique_ptr<ProgramRun> run_;
    int status_ = 0;
};

class EndingDisplayLost : public EndingInPlay {};

TEST_P(EndingDisplayLost, EndsWithOneLineAndNoChildLeft) {
    StopTheServer();
    EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) != 0) << "status " << status_;
    EXPECT_EQ(DisplayLines(), 1) << run_->errors();
}

INSTANTIATE_TEST_SUITE_P(Timings, EndingDisplayLost, testing::Range(0, 10));

// A logout: SIGTERM comes, and the display goes with it. Whichever the
// program meets first ends it.
class EndingLogout : public EndingInPlay {};

TEST_P(EndingLogout, EndsEitherWayWithNoChildLeft) {
    kill(run_->pid(), SIGTERM);
    StopTheServer();
    bool bySignal = WIFEXITED(status_) && WEXITSTATUS(status_) == 0 && DisplayLines() == 0;
    bool byDisplay = WIFEXITED(status_) && WEXITSTATUS(status_) == 1 && DisplayLines() == 1;
    EXPECT_TRUE(bySignal || byDisplay) << "status " << status_ << "\n" << run_->errors();
}

INSTANTIATE_TEST_SUITE_P(Timings, EndingLogout, testing::Range(0, 5));

}  // namespace
