// The client states: entry routines on the real windows, invalid requests,
// the poll of the line and the timer ticks.
#include <cstring>

#include "shell/quillbex.h"
#include "shell/state.h"
#include "shell_fixture.h"
#include "support/trace.h"

namespace shelltest {
namespace {

struct NamedWindow {
    const char* name;
    plat::Wnd** handle;
};
// The order of the visibility strings below.
const NamedWindow kWindows[] = {
    {"console", &hWndConsole}, {"entry", &hWndEntry},     {"mess", &hWndMess},   {"tactical", &hWndTactical},
    {"galactic", &hWndGalactic}, {"info", &hWndInfo},     {"warning", &hWndWarning}, {"input", &hWndInput},
    {"misc", &hWndMisc},       {"misc2", &hWndMisc2},
};

// The debug window shows from start-up on exactly when the build asks for it.
void expectDebugWindowAsBuilt() { EXPECT_EQ(plat::isVisible(hWndDebug), UseDebug != 0); }

std::string visibility() {
    std::string v;
    for (const NamedWindow& w : kWindows) v += plat::isVisible(*w.handle) ? 'v' : '.';
    return v;
}

std::string title() {
    char buf[64];
    plat::windowText(hWndMain, buf, sizeof buf);
    return buf;
}

using StateTest = ShellTest;

TEST_F(StateTest, EntryRoutinesShowTheirWindows) {
    struct Step {
        int16_t state;
        const char* visible;  // console entry mess tactical galactic info warning input misc misc2
        const char* title;  // null: the routine leaves the title alone
        std::vector<std::string> calls;
    };
    const std::vector<Step> steps = {
        {ST_ENTER, ".v.......v", "You're In!", {"InitEntry", "InitTactical", "InitGalactic", "InitInfo", "ResetEntry"}},
        {ST_WAIT, ".v.......v", "Quillbex", {}},
        {ST_PLAY, "..vvvvvvv.", nullptr, {"ResetTactical", "ResetGalactic", "ResetInfo"}},
        {ST_DEAD, "..vvvvvvv.", nullptr, {}},
        // From the dead state the views stay up under the entry window.
        {ST_ENTER, ".vvvvv...v", "Quillbex", {"ResetEntry"}},
        {ST_PLAY, "..vvvvvvv.", nullptr, {"ResetTactical", "ResetGalactic", "ResetInfo"}},
        {ST_ENTER, ".vvvvv...v", "Quillbex", {"ResetEntry"}},
        // Back at the terminal nothing half read survives.
        {ST_COMM, "v........v", "Quillbex", {"ResetFraming", "ResetConsoleParser"}},
    };
    ASSERT_EQ(GetState(), ST_COMM);
    EXPECT_EQ(visibility(), "v........v");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        calls.clear();
        plat::setWindowText(hWndMain, "stale");
        SetState(step.state);
        EXPECT_EQ(GetState(), step.state);
        EXPECT_EQ(visibility(), step.visible);
        expectDebugWindowAsBuilt();
        EXPECT_EQ(title(), step.title ? step.title : "stale");
        EXPECT_EQ(calls, step.calls);
    }
    EXPECT_EQ(plat::focusWindow(), hWndConsole);
}

TEST_F(StateTest, ConsoleComesBackOnTopWithTheFocus) {
    SetState(ST_PLAY);
    plat::showWindow(hWndTactical, plat::Show::ShowNoActivate);
    plat::setFocus(hWndTactical);
    SetState(ST_COMM);
    EXPECT_EQ(plat::focusWindow(), hWndConsole);
    // Where the console and the tactical view overlap, the console is seen.
    plat::showWindow(hWndTactical, plat::Show::ShowNoActivate);
    plat::Point p = plat::clientToScreen(hWndMain, {100, 100});
    EXPECT_EQ(plat::windowAt(p.x, p.y), hWndConsole);
}

TEST_F(StateTest, InvalidOrRepeatedStatesChangeNothing) {
    SetState(ST_ENTER);
    const std::string before = visibility();
    calls.clear();
    qbxtest::traceLines().clear();
    for (int16_t bad : {int16_t(6), int16_t(-1), int16_t(32767), int16_t(-32768)}) {
        SetState(bad);
        EXPECT_EQ(GetState(), ST_ENTER) << bad;
    }
    EXPECT_EQ(qbxtest::traceLines(), (std::vector<std::string>{"in SetState:  invalid newState argument=6",
                                                    "in SetState:  invalid newState argument=-1",
                                                    "in SetState:  invalid newState argument=32767",
                                                    "in SetState:  invalid newState argument=-32768"}));
    SetState(ST_ENTER);
    EXPECT_EQ(visibility(), before);
    EXPECT_TRUE(calls.empty());

    // A repeated ST_COMM does not run the entry routine again.
    SetState(ST_COMM);
    plat::showWindow(hWndConsole, plat::Show::Hide);
    SetState(ST_COMM);
    EXPECT_FALSE(plat::isVisible(hWndConsole));
}

// The initial state puts the debug window under its siblings, so the views
// cover it where they overlap.
TEST_F(StateTest, InitLowersTheDebugWindow) {
    plat::showWindow(hWndDebug, plat::Show::ShowNoActivate);
    plat::raiseWindow(hWndDebug);
    ResetStateMachine();
    SetState(ST_INIT);
    plat::showWindow(hWndDebug, plat::Show::ShowNoActivate);
    plat::showWindow(hWndInfo, plat::Show::ShowNoActivate);
    const plat::Point overlap = plat::clientToScreen(hWndMain, {560, 300});
    EXPECT_EQ(plat::windowAt(overlap.x, overlap.y), hWndInfo);
}

TEST_F(StateTest, FirstRequestForInitCounts) {
    EXPECT_EQ(countOf("SerialOpen"), 1);
    ResetStateMachine();
    ASSERT_EQ(GetState(), -1);
    calls.clear();
    SetState(ST_INIT);
    EXPECT_EQ(GetState(), ST_INIT);
    EXPECT_EQ(calls, std::vector<std::string>{"SerialOpen"});
    EXPECT_EQ(visibility(), ".........v");
    expectDebugWindowAsBuilt();
    SetState(ST_COMM);
    EXPECT_EQ(visibility(), "v........v");
}

TEST_F(StateTest, PollSplitsChunksWhereTheClientCrossesBetweenTerminalAndGame) {
    struct Case {
        int16_t state;
        int16_t switchTo;  // what the framer's packet does, at byte 5
        std::vector<std::string> calls;
        std::vector<std::vector<uint8_t>> console;
    };
    const std::vector<uint8_t> chunk = {'l', 'o', 'g', 'i', 'n', 'x', 'y', 'z'};
    const std::vector<uint8_t> before(chunk.begin(), chunk.begin() + 5), after(chunk.begin() + 5, chunk.end());
    const std::vector<Case> cases = {
        {ST_COMM, -1, {"ProcessSerialDuringComm(0..8)", "InsertConsole(8)"}, {chunk}},
        // The framer took the rest after the entry packet; none of it is text.
        {ST_COMM, ST_ENTER, {"ProcessSerialDuringComm(0..8)", "InsertConsole(5)", "ProcessSerialDuringPlay(5..8)"}, {before}},
        {ST_PLAY, -1, {"ProcessSerialDuringPlay(0..8)"}, {}},
        {ST_ENTER, -1, {"ProcessSerialDuringPlay(0..8)"}, {}},
        // After the last quit packet the chunk is the terminal's again.
        {ST_PLAY, ST_COMM, {"ProcessSerialDuringPlay(0..8)", "ProcessSerialDuringComm(5..8)", "InsertConsole(3)"}, {after}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " switch " << c.switchTo);
        SetState(c.state);
        calls.clear();
        consoleChunks.clear();
        pendingChunk = chunk;
        stateAfterFraming = c.switchTo;
        switchAt = 5;
        PollState();
        std::vector<std::string> seen;
        for (const std::string& call : calls)
            if (call.rfind("Process", 0) == 0 || call.rfind("InsertConsole", 0) == 0) seen.push_back(call);
        EXPECT_EQ(seen, c.calls);
        EXPECT_EQ(consoleChunks, c.console);
    }
    stateAfterFraming = -1;
    for (int16_t nothing : {int16_t(0), int16_t(-3)}) {
        calls.clear();
        pollResult = nothing;
        PollState();
        EXPECT_TRUE(calls.empty()) << nothing;
    }
}

TEST_F(StateTest, TicksPaceOnlyDuringPlay) {
    struct Tick {
        int16_t state;  // -1: stay
        uint32_t time;
        std::vector<std::string> calls;
    };
    const std::vector<Tick> ticks = {
        {ST_COMM, 1000, {}},
        {-1, 90000, {}},  // a long stay in the terminal
        {ST_PLAY, 90007, {"UpdateTactical(7)", "UpdateWarning(7)", "UpdateGalactic(7)"}},
        {-1, 90018, {"UpdateTactical(11)", "UpdateWarning(11)", "UpdateGalactic(11)"}},
        {ST_DEAD, 0xFFFFFFE0u, {}},
        {ST_PLAY, 0xFFFFFFF0u, {"UpdateTactical(16)", "UpdateWarning(16)", "UpdateGalactic(16)"}},
        {-1, 0x10u, {"UpdateTactical(32)", "UpdateWarning(32)", "UpdateGalactic(32)"}},  // across the wrap
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.time);
        if (t.state >= 0) SetState(t.state);
        calls.clear();
        StateTimerProc(nullptr, plat::MsgTimer, 0, t.time);
        EXPECT_EQ(calls, t.calls);
    }
}

TEST_F(StateTest, SystemTimerDrivesTheViewsInPlay) {
    // Ticks before play only refresh the time stamp.
    const uint32_t before = plat::tickCount();
    while (plat::tickCount() - before < 30) pumpMessages();
    SetState(ST_PLAY);
    calls.clear();
    const uint32_t start = plat::tickCount();
    while (plat::tickCount() - start < 200) pumpMessages();
    uint64_t total = 0;
    int ticks = 0;
    for (const std::string& c : calls)
        if (c.rfind("UpdateTactical(", 0) == 0) {
            total += std::stoul(c.substr(15));
            ++ticks;
        }
    EXPECT_GT(ticks, 3);
    // Measured time, not a count of ticks: the sum is the time that passed
    // (the first tick adds what passed since the tick before play began).
    EXPECT_GE(total, 150u);
    EXPECT_LE(total, plat::tickCount() - start + 50);
}

}  // namespace
}  // namespace shelltest
