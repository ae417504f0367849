// The headless host: its clock, its wait on descriptors, deadlines and
// script steps, and the test fixture built on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "hosts/headless_host.h"
#include "platform/draw.h"
#include "platform/png.h"
#include "platform/window.h"
#include "support/headless.h"

using namespace plat;

namespace {

// A script that does not parse fails the test with the parser's own message, but the function
// still returns and the test runs on.
std::vector<ScriptStep> script(const std::string& text) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(parseScript(text, steps, error)) << error;
    return steps;
}

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qbxhost_" + std::to_string(getpid()) + "_" + name)).string();
}

// Gives the wait something to watch: fd[0] is the end to read and becomes readable once a byte is
// written to fd[1]. Both ends are closed when the object goes.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
};

TEST(HeadlessHost, ManualClockStandsStillAndGoesOnFromWhereItStood) {
    HeadlessHost host;
    host.advance(1000);  // the real clock jumps too
    EXPECT_GE(host.nowMs(), 1000u);
    host.setManualClock(true);
    uint32_t t = host.nowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(host.nowMs(), t);
    host.advance(250);
    EXPECT_EQ(host.nowMs(), t + 250);
    // Real time goes on from t + 250 and does not catch up with the time spent standing still. The
    // upper bound is wide so that a slow machine does not fail the test.
    host.setManualClock(false);
    uint32_t after = host.nowMs();
    EXPECT_GE(after, t + 250);
    EXPECT_LT(after, t + 250 + 5000);
}

TEST(HeadlessHost, ManualClockWaitReturnsAtOnce) {
    HeadlessHost host;
    host.setManualClock(true);
    Pipe p;
    // Nothing readable, no deadline: a test's clock must never block.
    auto start = std::chrono::steady_clock::now();
    host.wait(p.fd, 1, UINT32_MAX);
    host.wait(nullptr, 0, UINT32_MAX);
    // The limit only has to tell a wait that returns from one that blocks, so it is generous.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HeadlessHost, RealWaitEndsWhenADescriptorBecomesReadable) {
    HeadlessHost host;
    Pipe p;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(write(p.fd[1], "x", 1), 1);
    });
    // The deadline is a minute off, so coming back before 60000 shows that the byte ended the
    // wait.
    host.wait(p.fd, 1, host.nowMs() + 60000);
    // The thread uses p by reference, so it must be finished before p closes its descriptors.
    writer.join();
    EXPECT_LT(host.nowMs(), 60000u);
    char c = 0;
    EXPECT_EQ(read(p.fd[0], &c, 1), 1);
}

TEST(HeadlessHost, RealWaitEndsAtTheDeadlineOrTheNextScriptStep) {
    HeadlessHost host;
    Pipe p;
    uint32_t deadline = host.nowMs() + 30;
    // Nothing is written to the pipe, which leaves the deadline as the one thing that can end this
    // wait.
    host.wait(p.fd, 1, deadline);
    EXPECT_GE(host.nowMs(), deadline);

    // Script times count on the host's own clock, so the step is placed relative to its present
    // reading. The wait that follows has no deadline and no descriptors, and the step alone must
    // end it.
    uint32_t stepAt = host.nowMs() + 40;
    host.loadScript(script(std::to_string(stepAt) + " char a\n"));
    host.wait(nullptr, 0, UINT32_MAX);
    EXPECT_GE(host.nowMs(), stepAt);
    HostEvent ev;
    ASSERT_TRUE(host.pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::Text);
    EXPECT_EQ(ev.ch, 'a');
}

TEST(HeadlessHost, ScriptEventsQuitAndAShotTakenWhenIdle) {
    HeadlessHost host;
    host.setManualClock(true);
    std::string shot = tempPath("idle.png");
    std::remove(shot.c_str());
    host.loadScript(script("100 char a\n100 shot " + shot + "\n100 char b\n200 quit\n"));
    HostEvent ev;
    HostEvent pushed;
    pushed.type = HostEvent::MouseMove;
    // A pushed event is handed out at once, whatever the clock says, while the script's steps hold
    // back until 100.
    host.push(pushed);
    ASSERT_TRUE(host.pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::MouseMove);
    EXPECT_FALSE(host.pollEvent(ev));

    host.advance(100);
    ASSERT_TRUE(host.pollEvent(ev));
    EXPECT_EQ(ev.ch, 'a');
    // The shot waits for the idle wait; what follows it waits for the shot.
    EXPECT_FALSE(host.pollEvent(ev));
    EXPECT_FALSE(std::filesystem::exists(shot));
    // On the manual clock this returns without blocking, but it still takes the shot that is due,
    // so the file can be loaded on the next line.
    host.wait(nullptr, 0, UINT32_MAX);
    Surface png;
    ASSERT_TRUE(loadPng(shot.c_str(), png));
    EXPECT_EQ(png.width, ScreenWidth);
    EXPECT_EQ(png.height, ScreenHeight);
    ASSERT_TRUE(host.pollEvent(ev));
    EXPECT_EQ(ev.ch, 'b');
    EXPECT_FALSE(host.pollEvent(ev));
    // Brings the clock to the quit at 200, the script's final step; scriptDone is true once that
    // has been handed out.
    host.advance(100);
    ASSERT_TRUE(host.pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::Quit);
    EXPECT_TRUE(host.scriptDone());
    std::remove(shot.c_str());
}

// The fixture against a real window: input reaches it, timers follow the
// manual clock, and the screen shows what it painted.
struct Seen {
    std::vector<uint16_t> chars;
    std::vector<int32_t> clicks;
    int timers = 0;
};
// Global because probeProc is a plain function with no pointer to the test. The test clears it
// before creating its window, so a repeated run starts from zero.
Seen seen;
// The window class keeps the address of this brush, so it has to live as long as the class stays
// registered.
Brush greenBrush{false, rgb(0, 200, 0)};

int32_t probeProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (msg == MsgChar) seen.chars.push_back(wParam);
    if (msg == MsgLButtonDown) seen.clicks.push_back(lParam);
    if (msg == MsgTimer) ++seen.timers;
    // This is how the end of the window reaches the message loop: the quit carries 3, which the
    // test reads back through quitCode.
    if (msg == MsgDestroy) postQuitMessage(3);
    return defWindowProc(wnd, msg, wParam, lParam);
}

TEST(HeadlessSession, DrivesAWindowThroughInputClockAndScreen) {
    qbxtest::HeadlessSession session;
    static bool registered = false;
    // The class outlives the test body, so a second run in the same process must not register the
    // name again.
    if (!registered) {
        WndClass c;
        c.name = "HostProbe";
        c.proc = probeProc;
        c.background = &greenBrush;
        registered = registerClass(c);
    }
    seen = Seen{};
    Wnd* w = createWindow("HostProbe", "Probe", StylePopup, 100, 50, 200, 100, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    showWindow(w, Show::Show);
    // Typed characters go to the window with the focus, so this has to come before session.type.
    setFocus(w);
    setTimer(w, 1, 100, nullptr);
    session.pump();

    session.type("ok\r");
    session.click(110, 60);
    session.pump();
    EXPECT_EQ(seen.chars, (std::vector<uint16_t>{'o', 'k', 13}));
    ASSERT_EQ(seen.clicks.size(), 1u);
    // The click at 110,60 arrives relative to the window's corner at 100,50, which gives 10 in
    // both words of lParam.
    EXPECT_EQ(lowWord(seen.clicks[0]), 10);
    EXPECT_EQ(highWord(seen.clicks[0]), 10);

    EXPECT_EQ(seen.timers, 0);
    session.advance(99);
    EXPECT_EQ(seen.timers, 0);
    // After the 99 ms above, steps of 100 bring the clock to 199, 299, 399 and 499. One tick of
    // the 100 ms timer falls due in each step, four together.
    session.advance(400, 100);
    EXPECT_EQ(seen.timers, 4);

    Surface s = session.shot();
    // The window covers x 100 to 299 and y 50 to 149, so this point shows its background brush;
    // 50,20 lies outside it and stays black.
    EXPECT_EQ(s.at(150, 100), rgb(0, 200, 0));
    EXPECT_EQ(s.at(50, 20), 0u);

    destroyWindow(w);
    // pump returns true when it meets the quit message that destroying the window caused, so it
    // must run before the code is read.
    EXPECT_TRUE(session.pump());
    EXPECT_EQ(session.quitCode(), 3);
}

}  // namespace
