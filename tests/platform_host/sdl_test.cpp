// The SDL host in a real window under Xvfb, driven with xdotool: a typed
// character, Alt+key without its text, a click in logical coordinates,
// serial bytes that wake the idle wait, and the screenshot at the end.
//
// The program under test is this test binary itself, started again as
// SdlChild.Run with its settings in the environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "hosts/sdl_host.h"
#include "platform/app.h"
#include "platform/comm.h"
#include "platform/png.h"
#include "platform/window.h"
#include "support/desktop.h"
#include "support/pty.h"

using namespace plat;
using namespace qbxtest;

namespace {

using Clock = std::chrono::steady_clock;

const Color MainBlue = rgb(0, 0, 200);
const Color BoxRed = rgb(220, 0, 0);

// --- the program under test ---------------------------------------------------

FILE* childLog = nullptr;

void logLine(const std::string& line) {
    std::fprintf(childLog, "%s\n", line.c_str());
    std::fflush(childLog);
}

int32_t probeMainProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (msg == MsgChar) logLine("char " + std::to_string(wParam));
    if (msg == MsgChar && wParam == 'q') destroyWindow(wnd);
    if (msg == MsgSysKeyDown) logLine("syskey " + std::to_string(wParam));
    if (msg == MsgLButtonDown) logLine("click " + std::to_string(lowWord(lParam)) + " " + std::to_string(highWord(lParam)));
    if (msg == MsgDestroy) postQuitMessage(0);
    return defWindowProc(wnd, msg, wParam, lParam);
}

TEST(SdlChild, Run) {
    const char* logPath = std::getenv("QBX_SDL_CHILD_LOG");
    if (!logPath) GTEST_SKIP() << "started only by the Xvfb test";
    childLog = std::fopen(logPath, "w");
    ASSERT_NE(childLog, nullptr);
    AppOptions opts;
    opts.scale = 2;
    opts.screenshot = std::getenv("QBX_SDL_CHILD_SHOT");
    opts.ports.push_back(std::string("COM2=") + std::getenv("QBX_SDL_CHILD_PORT"));
    ASSERT_TRUE(startPlatform(opts));

    static Brush blue{false, MainBlue}, red{false, BoxRed};
    WndClass c;
    c.name = "SdlProbeMain";
    c.proc = probeMainProc;
    c.background = &blue;
    ASSERT_TRUE(registerClass(c));
    c.name = "SdlProbeBox";
    c.proc = defWindowProc;
    c.background = &red;
    ASSERT_TRUE(registerClass(c));
    Wnd* main = createWindow("SdlProbeMain", "QbxSdlProbe", StylePopup, UseDefault, UseDefault, UseDefault,
                             UseDefault, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    Wnd* box = createWindow("SdlProbeBox", nullptr, StyleChild | StyleVisible, 300, 200, 40, 40, main, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    showWindow(main, Show::Maximize);
    setFocus(main);

    int16_t port = openComm("COM2", 4096, 100);
    ASSERT_GE(port, 0);
    setCommEventMask(port, CommEvRxChar);

    // The loop the client runs: messages first, the serial line when none is waiting.
    bool ready = false;
    Message msg;
    for (;;) {
        if (peekMessage(&msg, true)) {
            if (msg.msg == MsgQuit) break;
            translateMessage(&msg);
            dispatchMessage(&msg);
            continue;
        }
        if (!ready) logLine("ready");
        ready = true;
        if (!(commEventMask(port, CommEvRxChar) & CommEvRxChar)) continue;
        char buf[256];
        int16_t n = readComm(port, buf, sizeof buf);
        if (n > 0) logLine("rx " + std::string(buf, size_t(n)));
    }
    closeComm(port);
    stopPlatform(opts);
    logLine("end");
    std::fclose(childLog);
}

// --- the test that drives it ------------------------------------------------------

TEST(SdlHostUnderXvfb, KeysAltClickSerialWakeAndScreenshot) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool come with scripts/setup.sh";
    Xvfb x;
    ASSERT_TRUE(x.ok());
    qbxtest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    std::string base = (std::filesystem::temp_directory_path() / ("qbxsdl_" + std::to_string(getpid()))).string();
    std::string log = base + ".log", shot = base + ".png";
    std::remove(shot.c_str());
    pid_t child = spawn({"/proc/self/exe", "--gtest_filter=SdlChild.Run"},
                        {"DISPLAY=" + x.display(), "QBX_SDL_CHILD_LOG=" + log, "QBX_SDL_CHILD_SHOT=" + shot,
                         "QBX_SDL_CHILD_PORT=" + pty.slavePath()});
    ASSERT_GT(child, 0);
    bool ready = waitFor([&] { return readAll(log).find("ready") != std::string::npos; }, 15000);
    if (!ready) {
        kill(child, SIGKILL);
        reap(child, 1000);
        FAIL() << "the program did not come up: " << readAll(log);
    }
    std::string wid = run(x.display(), "xdotool search --sync --name QbxSdlProbe");
    ASSERT_FALSE(wid.empty());
    run(x.display(), "xdotool windowfocus --sync " + wid);
    run(x.display(), "xdotool type --delay 50 a");
    run(x.display(), "xdotool key alt+x");
    // Scale 2: window pixel (200, 100) is screen point (100, 50).
    run(x.display(), "xdotool mousemove --window " + wid + " 200 100 click 1");
    ASSERT_TRUE(pty.write("ping"));
    bool seen = waitFor(
        [&] {
            std::string l = readAll(log);
            return l.find("rx ping") != std::string::npos && l.find("click") != std::string::npos;
        },
        10000);
    run(x.display(), "xdotool type q");  // the probe's own way out, so it ends the normal way
    int status = 0;
    EXPECT_TRUE(reap(child, 15000, &status));
    std::string l = readAll(log);
    EXPECT_TRUE(seen) << l;
    EXPECT_NE(l.find("char 97\n"), std::string::npos) << l;
    EXPECT_NE(l.find("syskey 88\n"), std::string::npos) << l;
    // The text SDL adds to Alt+x is dropped.
    EXPECT_EQ(l.find("char 120\n"), std::string::npos) << l;
    EXPECT_NE(l.find("click 100 50\n"), std::string::npos) << l;
    EXPECT_NE(l.find("rx ping\n"), std::string::npos) << l;
    EXPECT_NE(l.find("end\n"), std::string::npos) << l;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << l;

    Surface png;
    ASSERT_TRUE(loadPng(shot.c_str(), png));
    ASSERT_EQ(png.width, ScreenWidth);
    EXPECT_EQ(png.at(10, 10), MainBlue);
    EXPECT_EQ(png.at(320, 220), BoxRed);
    std::remove(log.c_str());
    std::remove(shot.c_str());
}

// A sound device that fails to open is not tried again at every beep (each
// try costs time and, with some drivers, lines on stderr). The disk driver
// shows a try: it opens by creating its file.
TEST(SdlHostUnderXvfb, ABeepWithoutASoundDeviceDoesNotTryAgain) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb comes with scripts/setup.sh";
    Xvfb x;
    ASSERT_TRUE(x.ok());
    std::string folder = (std::filesystem::temp_directory_path() / ("qbxbeep_" + std::to_string(getpid()))).string();
    std::string file = folder + "/beep.raw";
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string error;
    std::unique_ptr<SdlHost> host;
    // A server just started on a machine packed with tests can turn the first
    // connection away; a few tries, within a bound.
    waitFor([&] { return (host = SdlHost::create(1, error)) != nullptr; }, 3000);
    ASSERT_TRUE(host) << error;
    host->beep();  // the folder is missing: the device cannot open
    std::filesystem::create_directories(folder);
    host->beep();
    host.reset();
    EXPECT_FALSE(std::filesystem::exists(file)) << "the second beep tried the device again";
    std::filesystem::remove_all(folder);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
