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

#include "platform/app.h"
#include "platform/comm.h"
#include "platform/png.h"
#include "platform/window.h"
#include "support/pty.h"

using namespace plat;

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

bool onPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    if (argv[0] == "Xvfb") {
        dup2(devnull, 1);
        dup2(devnull, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

bool reap(pid_t pid, int timeoutMs, int* status = nullptr) {
    int st = 0;
    bool done = waitFor([&] { return waitpid(pid, &st, WNOHANG) == pid; }, timeoutMs);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    if (status) *status = st;
    return done;
}

class Xvfb {
public:
    Xvfb() {
        for (int n = 90; n < 200 && pid_ < 0; ++n) {
            std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(sock) || std::filesystem::exists(lock)) continue;
            display_ = ":" + std::to_string(n);
            pid_ = spawn({"Xvfb", display_, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, {});
            if (!waitFor([&] { return std::filesystem::exists(sock); }, 10000)) stop();
        }
    }
    ~Xvfb() { stop(); }
    bool ok() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        reap(pid_, 5000);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string display_;
};

std::string run(const std::string& display, const std::string& command) {
    std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* p = popen(full.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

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
    kill(child, SIGTERM);  // SDL turns it into a quit request, as a closed window would be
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

}  // namespace
