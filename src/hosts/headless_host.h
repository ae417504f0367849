// The headless host: no display; input from a script or pushed by tests;
// a clock that is real by default and can be driven by tests.
#pragma once
#include <deque>

#include "hosts/script.h"
#include "platform/host.h"

namespace plat {

class HeadlessHost : public Host {
public:
    HeadlessHost();
    void present(const Surface& screen, const Rect* changed, int count) override;
    bool pollEvent(HostEvent& ev) override;
    void wait(const int* fds, int fdCount, uint32_t deadlineMs) override;
    uint32_t nowMs() override;
    void beep() override { ++beeps; }
    void minimize() override { minimized = true; }
    void maximize() override {
        minimized = false;
        maximized = true;
    }
    void restore() override { minimized = maximized = false; }
    bool isMinimized() override { return minimized; }
    void flash(bool on) override { flashed = on; }
    void setCursor(const CursorImage* c) override { cursor = c; }
    void setIcon(int, int, const uint8_t*) override { hasIcon = true; }
    void setTitle(const char*) override {}

    // Tests: a manual clock stops real time; advance moves it.
    void setManualClock(bool manual);
    void advance(uint32_t ms);
    void push(const HostEvent& ev) { queue_.push_back(ev); }
    void loadScript(std::vector<ScriptStep> steps) { player_.load(std::move(steps)); }
    bool scriptDone() const { return player_.done(); }

    int beeps = 0;
    bool minimized = false;
    bool maximized = false;
    bool flashed = false;
    bool hasIcon = false;
    const CursorImage* cursor = nullptr;
    Surface lastFrame;  // the screen as last presented

private:
    void feedScript();
    std::deque<HostEvent> queue_;
    ScriptPlayer player_;
    bool manual_ = false;
    uint32_t manualNow_ = 0;
    uint64_t startUs_ = 0;
};

}  // namespace plat
