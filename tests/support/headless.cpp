/*
 * Stands a headless host in for the platform's current one while a session lives, and runs the
 * platform's message loop from test code. Input helpers only queue events on that host; a later
 * pump handles them. Advancing the clock pumps after each step, so what falls due on the way is
 * handled at its own time. A quit message is remembered by the session and stops further
 * advancing.
 */
#include "support/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/window.h"
#include "support/events.h"

namespace qbxtest {

namespace {
// A loop that never runs dry is a fault of the code under test, not a reason to hang.
constexpr int MaxMessagesPerPump = 200000;
constexpr auto MaxIdle = std::chrono::seconds(5);
}  // namespace

bool HeadlessSession::Host::pollEvent(plat::HostEvent& ev) {
    if (!HeadlessHost::pollEvent(ev)) return false;
    idleSince_ = {};
    return true;
}

void HeadlessSession::Host::wait(const int* fds, int fdCount, uint32_t deadlineMs) {
    const auto now = std::chrono::steady_clock::now();
    // A zero time point means not idle. The first wait after an event or a session pump starts the
    // count, in real time because the host's clock is manual.
    if (idleSince_ == std::chrono::steady_clock::time_point{}) idleSince_ = now;
    if (now - idleSince_ > MaxIdle) {
        std::fprintf(stderr, "a loop waited %lld s for input the test never gives\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(MaxIdle).count()));
        std::abort();
    }
    HeadlessHost::wait(fds, fdCount, deadlineMs);
}

HeadlessSession::HeadlessSession() : previous_(plat::host()) {
    host_.setManualClock(true);
    plat::setHost(&host_);
}

HeadlessSession::~HeadlessSession() {
    // A host installed since then stays in place.
    if (plat::host() == &host_) plat::setHost(previous_);
}

bool pumpMessages(int* quitCode) {
    plat::Message msg;
    for (int n = 0; n < MaxMessagesPerPump; ++n) {
        if (!plat::peekMessage(&msg, true)) return false;
        if (msg.msg == plat::MsgQuit) {
            // Quit ends the pump undispatched; without it quitCode keeps its old value.
            if (quitCode) *quitCode = int(msg.lParam);
            return true;
        }
        plat::translateMessage(&msg);
        plat::dispatchMessage(&msg);
    }
    ADD_FAILURE() << "the message queue never ran dry";
    return false;
}

bool HeadlessSession::pump() {
    host_.pumped();
    if (pumpMessages(&quitCode_)) quit_ = true;
    return quit_;
}

bool HeadlessSession::advance(uint32_t ms, uint32_t stepMs) {
    if (stepMs == 0) stepMs = ms;
    for (uint32_t done = 0; done < ms && !quit_;) {
        // The last step is cut to what remains: 25 ms in steps of 10 runs 10, 10, 5.
        uint32_t step = ms - done < stepMs ? ms - done : stepMs;
        host_.advance(step);
        done += step;
        pump();
    }
    return quit_;
}

void HeadlessSession::key(uint16_t code, bool alt, bool ctrl, bool shift) { push(keyPress(code, alt, ctrl, shift)); }

void HeadlessSession::type(const std::string& text) { push(typed(text)); }

void HeadlessSession::move(int x, int y) { push(mouseEvent(plat::HostEvent::MouseMove, x, y)); }

void HeadlessSession::click(int x, int y, uint8_t button, bool shift, bool ctrl) {
    push(mouseClick(x, y, button, shift, ctrl));
}

plat::Surface HeadlessSession::shot() {
    plat::composeScreen();
    return plat::screen();
}

}  // namespace qbxtest
