// loopmeter: runs the platform's loop as the client does (messages first,
// the serial port when none is waiting, a 1 ms timer) on a pseudo-terminal
// and reports its idle CPU, the delay from a byte written to the
// pseudo-terminal to the loop reading it, or the delay from a packet written
// to the present that shows what it changed: "present" repaints a whole view
// of 375 x 375 (every pixel changes, the worst case), "tactical" moves the
// play screen's 20 ships and 40 torpedoes a few pixels, as a game update does.
//
//   loopmeter [--headless | --scale N] [--timer MS] idle SECONDS
//   loopmeter [--headless | --scale N] [--timer MS] latency SAMPLES
//   loopmeter [--headless | --scale N] [--timer MS] present SAMPLES
//   loopmeter [--headless | --scale N] [--timer MS] tactical SAMPLES
// The timer defaults to the client's 1 ms (the platform's floor sets its real rate).
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/comm.h"
#include "platform/host.h"
#include "platform/window.h"
#include "play_screen.h"
#include "tactical_frame.h"

using namespace plat;
using Clock = std::chrono::steady_clock;

namespace {

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

double cpuSeconds() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int32_t mainProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (msg == MsgDestroy) postQuitMessage(0);
    return defWindowProc(wnd, msg, wParam, lParam);
}

void tick(Wnd*, uint16_t, uint16_t, uint32_t) {}

// The program's host, passed through, with the time of each present.
class TimedHost : public Host {
public:
    explicit TimedHost(Host* inner) : inner_(inner) {}
    void present(const Surface& s, const Rect* changed, int count) override {
        inner_->present(s, changed, count);
        presentedAt = nowNs();
    }
    uint32_t frameMs() override { return inner_->frameMs(); }
    bool pollEvent(HostEvent& ev) override { return inner_->pollEvent(ev); }
    void wait(const int* fds, int n, uint32_t deadline) override { inner_->wait(fds, n, deadline); }
    uint32_t nowMs() override { return inner_->nowMs(); }
    void beep() override { inner_->beep(); }
    void minimize() override { inner_->minimize(); }
    void maximize() override { inner_->maximize(); }
    void restore() override { inner_->restore(); }
    bool isMinimized() override { return inner_->isMinimized(); }
    void flash(bool on) override { inner_->flash(on); }
    void setCursor(const CursorImage* c) override { inner_->setCursor(c); }
    void setIcon(int w, int h, const uint8_t* bits) override { inner_->setIcon(w, h, bits); }
    void setTitle(const char* t) override { inner_->setTitle(t); }
    int64_t presentedAt = 0;
    Host* inner() const { return inner_; }

private:
    Host* inner_;
};

struct Line {
    int master = -1;
    int16_t port = -1;
};

bool openLine(Line& line) {
    int slave = -1;
    char name[256] = {};
    struct termios raw {};
    cfmakeraw(&raw);
    if (openpty(&line.master, &slave, name, &raw, nullptr) != 0) return false;
    setPortDevice("COM2", name);
    line.port = openComm("COM2", 4096, 100);
    close(slave);
    if (line.port < 0) return false;
    setCommEventMask(line.port, CommEvRxChar);
    return true;
}

// One turn of the client's loop; returns the bytes read from the port, -1 on quit.
int turn(const Line& line) {
    Message msg;
    if (peekMessage(&msg, true)) {
        if (msg.msg == MsgQuit) return -1;
        translateMessage(&msg);
        dispatchMessage(&msg);
        return 0;
    }
    if (!(commEventMask(line.port, CommEvRxChar) & CommEvRxChar)) return 0;
    char buf[4096];
    int16_t n = readComm(line.port, buf, sizeof buf);
    return n > 0 ? n : 0;
}

void measureIdle(const Line& line, double seconds) {
    // Settle first: the window shows and the first paints are done.
    auto settle = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < settle) turn(line);
    double cpu0 = cpuSeconds();
    auto t0 = Clock::now();
    auto end = t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) turn(line);
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("idle: %.3f%% of one core over %.1f s\n", 100.0 * (cpuSeconds() - cpu0) / wall, wall);
}

void report(const char* what, std::vector<double>& delays) {
    std::sort(delays.begin(), delays.end());
    auto pct = [&](double p) { return delays[std::min(delays.size() - 1, size_t(p * double(delays.size())))]; };
    std::printf("%s over %zu samples: p50 %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n", what, delays.size(),
                pct(0.50), pct(0.90), pct(0.99), delays.back());
}

// Packets of 64 bytes at the relay's pace, 100 ms apart give or take 50,
// each making its change once read; from the write to the present after it.
void measurePresent(const Line& line, const std::function<void()>& change, int samples) {
    TimedHost timed(host());
    setHost(&timed);
    std::vector<double> delays;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> gap(50000, 150000);
    const char packet[64] = {};
    while (int(delays.size()) < samples) {
        auto due = Clock::now() + std::chrono::microseconds(gap(rng));
        while (Clock::now() < due) turn(line);
        int64_t sent = nowNs();
        [[maybe_unused]] ssize_t w = write(line.master, packet, sizeof packet);
        int got = 0;
        while (got < int(sizeof packet)) got += std::max(turn(line), 0);
        change();
        timed.presentedAt = 0;
        while (timed.presentedAt == 0) turn(line);
        delays.push_back(double(timed.presentedAt - sent) / 1000.0);
    }
    report("packet to present", delays);
    setHost(timed.inner());
}

// A main window and the view that a whole-view repaint invalidates.
Wnd* createPlainView(Wnd*& view) {
    WndClass c;
    c.name = "LoopMeter";
    c.proc = mainProc;
    c.background = stockBrush(Stock::BlackBrush);
    registerClass(c);
    Wnd* main = createWindow("LoopMeter", "loopmeter", StylePopup, UseDefault, UseDefault, UseDefault, UseDefault,
                             nullptr, nullptr, nullptr);
    showWindow(main, Show::Maximize);
    c.name = "LoopMeterView";
    c.background = stockBrush(Stock::WhiteBrush);
    registerClass(c);
    view = createWindow("LoopMeterView", nullptr, StyleChild | StyleVisible, 1, 1, 375, 375, main, nullptr, nullptr);
    return main;
}

void measureLatency(const Line& line, int samples) {
    std::atomic<int64_t> sentAt{0};
    std::atomic<bool> stop{false};
    // The far side writes one byte at a time, at irregular intervals, only
    // after the previous one has been read.
    std::thread writer([&] {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> gap(2000, 12000);
        while (!stop) {
            if (sentAt.load() != 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(gap(rng)));
            sentAt = nowNs();
            [[maybe_unused]] ssize_t w = write(line.master, "x", 1);
        }
    });
    std::vector<double> delays;
    while (int(delays.size()) < samples) {
        int n = turn(line);
        if (n <= 0) continue;
        int64_t sent = sentAt.exchange(0);
        if (sent) delays.push_back(double(nowNs() - sent) / 1000.0);
    }
    stop = true;
    writer.join();
    report("byte to read", delays);
}

}  // namespace

int main(int argc, char** argv) {
    AppOptions opts;
    int first = 1;
    uint32_t timerMs = 1;
    if (first < argc && std::strcmp(argv[first], "--headless") == 0) {
        opts.headless = true;
        ++first;
    } else if (first + 1 < argc && std::strcmp(argv[first], "--scale") == 0) {
        opts.scale = std::atoi(argv[first + 1]);
        first += 2;
    }
    if (first + 1 < argc && std::strcmp(argv[first], "--timer") == 0) {
        timerMs = uint32_t(std::atoi(argv[first + 1]));
        first += 2;
    }
    if (argc != first + 2 || timerMs == 0) {
        std::fprintf(stderr, "usage: loopmeter [--headless | --scale N] [--timer MS] idle SECONDS | latency SAMPLES | present SAMPLES | tactical SAMPLES\n");
        return 2;
    }
    std::string mode = argv[first];
    double amount = std::atof(argv[first + 1]);
    if (!startPlatform(opts)) return 1;
    Wnd* main = nullptr;
    std::function<void()> change;
    if (mode == "tactical") {
        main = benchscreen::CreatePlayScreen(defWindowProc, {376, 271, 627, 391}).main;
        change = [frame = 0]() mutable {
            benchscreen::PlaceShipsAndTorpedoes(frame++);
            EndUpdate();
        };
    } else {
        Wnd* view = nullptr;
        main = createPlainView(view);
        change = [view] { invalidate(view, nullptr, true); };
    }
    setTimer(nullptr, 0, timerMs, tick);
    Line line;
    if (!openLine(line)) {
        std::fprintf(stderr, "loopmeter: cannot open a pseudo-terminal as a port\n");
        return 1;
    }
    std::printf("%s host, %u ms timer: ", opts.headless ? "headless" : "sdl", unsigned(timerMs));
    if (mode == "idle") measureIdle(line, amount);
    else if (mode == "present" || mode == "tactical") measurePresent(line, change, int(amount));
    else measureLatency(line, int(amount));
    closeComm(line.port);
    destroyWindow(main);
    stopPlatform(opts);
    return 0;
}
