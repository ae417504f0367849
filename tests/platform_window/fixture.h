// A host that records what the window system asks of it, and a fixture with
// a main window, recording window procedures and a message pump.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/host.h"
#include "platform/window.h"

namespace wintest {

class FakeHost : public plat::Host {
public:
    void present(const plat::Surface&, const plat::Rect* rects, int count) override {
        ++presents;
        changed.assign(rects, rects + count);
    }
    uint32_t frameMs() override { return frame; }
    bool pollEvent(plat::HostEvent& ev) override {
        if (events.empty()) return false;
        ev = events.front();
        events.pop_front();
        return true;
    }
    void wait(const int*, int fdCount, uint32_t deadlineMs) override {
        ++waits;
        lastDeadline = deadlineMs;
        lastFdCount = fdCount;
        for (const plat::HostEvent& ev : arriveOnWait) events.push_back(ev);
        arriveOnWait.clear();
    }
    uint32_t nowMs() override { return now; }
    void beep() override { ++beeps; }
    void minimize() override { minimized = true; }
    void maximize() override {
        minimized = false;
        ++maximizes;
    }
    void restore() override { minimized = false; }
    bool isMinimized() override { return minimized; }
    void flash(bool on) override { flashed = on; }
    void setCursor(const plat::CursorImage* c) override {
        cursor = c;
        ++cursorCalls;
    }
    void setIcon(int, int, const uint8_t*) override { ++icons; }
    void setTitle(const char*) override {}

    std::deque<plat::HostEvent> events;
    std::vector<plat::HostEvent> arriveOnWait;  // what comes in while the loop waits
    uint32_t now = 5000;
    int presents = 0, waits = 0, lastFdCount = -1, beeps = 0, maximizes = 0, cursorCalls = 0, icons = 0;
    uint32_t lastDeadline = 0;
    std::vector<plat::Rect> changed;  // of the last present
    uint32_t frame = 0;
    bool minimized = false, flashed = false;
    const plat::CursorImage* cursor = nullptr;
};

struct Received {
    plat::Wnd* wnd;
    uint16_t msg, wParam;
    int32_t lParam;
};

// Every message any test window received, in order.
extern std::vector<Received> received;

// Classes: "TestMain" (grey, with the menu "TestMenu"), "TestRed", "TestBlue",
// "TestWhite" (solid backgrounds, default painting), all recording.
void registerTestClasses();

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    plat::Wnd* child(const char* cls, int x, int y, int w, int h, uint32_t style = plat::StyleVisible,
                     plat::Wnd* parent = nullptr);
    plat::Wnd* popup(const char* cls, int x, int y, int w, int h, uint32_t style = plat::StyleVisible);
    // Takes, translates and dispatches messages until none is waiting.
    void pump(const plat::Accel* accel = nullptr);
    plat::Color pixel(int x, int y);
    void push(plat::HostEvent ev) { fake.events.push_back(ev); }
    void mouse(plat::HostEvent::Type type, int x, int y, uint8_t button = 0, bool shift = false, bool ctrl = false);
    void click(int x, int y) {
        mouse(plat::HostEvent::MouseDown, x, y);
        mouse(plat::HostEvent::MouseUp, x, y);
    }
    std::vector<Received> messagesTo(const plat::Wnd* w, uint16_t msg) const;
    // Ends a run of empty peeks, so that the next empty one does not wait.
    void busy();

    FakeHost fake;
    plat::Wnd* mainWnd = nullptr;
};

constexpr plat::Color Grey = 0xC0C0C0, Red = 0xFF0000, Blue = 0x0000FF, White = 0xFFFFFF, Black = 0x000000;

}  // namespace wintest
