// The fixture screen tests stand on: a headless host with a manual clock,
// installed for the test's lifetime, and helpers that pump the platform's
// messages, move the clock, inject input and take the screen.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless_host.h"
#include "platform/draw.h"

namespace qbxtest {

// Takes, translates and dispatches messages until none is waiting; a queue
// that never runs dry fails the test. True when the quit message came (its
// code in quitCode).
bool pumpMessages(int* quitCode = nullptr);

class HeadlessSession {
public:
    HeadlessSession();   // installs the host; the clock stands still until advanced
    ~HeadlessSession();  // puts the previous host back
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    plat::HeadlessHost& host() { return host_; }

    // Takes, translates and dispatches messages until none is waiting (paints
    // and timers due at the current time included). True once the quit message came.
    bool pump();
    // Moves the clock by ms, in steps of stepMs (0: at once), pumping after each step.
    bool advance(uint32_t ms, uint32_t stepMs = 0);

    // Input, handled by the next pump. Characters \r \t \b \x1b arrive as their keys.
    void key(uint16_t code, bool alt = false, bool ctrl = false, bool shift = false);
    void type(const std::string& text);
    void move(int x, int y);
    void click(int x, int y, uint8_t button = 0, bool shift = false, bool ctrl = false);
    void push(const plat::HostEvent& ev) { host_.push(ev); }
    void push(const std::vector<plat::HostEvent>& events) {
        for (const plat::HostEvent& ev : events) host_.push(ev);
    }

    // The composed screen as it stands.
    plat::Surface shot();
    bool quitSeen() const { return quit_; }
    int quitCode() const { return quitCode_; }

private:
    // The clock stands still, so an idle loop can wait only for input the
    // test gives: one that waits on for seconds (a box nobody expected, in
    // its modal loop) ends the test at once instead of hanging it.
    class Host : public plat::HeadlessHost {
    public:
        bool pollEvent(plat::HostEvent& ev) override;
        void wait(const int* fds, int fdCount, uint32_t deadlineMs) override;
        void pumped() { idleSince_ = {}; }

    private:
        std::chrono::steady_clock::time_point idleSince_{};
    };
    Host host_;
    plat::Host* previous_ = nullptr;
    bool quit_ = false;
    int quitCode_ = 0;
};

}  // namespace qbxtest
