/*
 * Runs the window system on a host whose clock is set to manual; advance moves that clock in steps
 * and pumps messages after each. The input methods only hand events to push, and handlers run when
 * messages are pumped. A quit message sets quit_, which ends further advancing.
 */
#include "support/headless.h"

#include <gtest/gtest.h>

#include "platform/window.h"
#include "support/events.h"

namespace qbxtest {

namespace {
// A loop that never runs dry is a fault of the code under test, not a reason to hang.
constexpr int MaxMessagesPerPump = 200000;
}  // namespace

HeadlessSession::HeadlessSession() : previous_(plat::host()) {
    host_.setManualClock(true);
    plat::setHost(&host_);
}

HeadlessSession::~HeadlessSession() {
    // A host set after this one stays in place.
    if (plat::host() == &host_) plat::setHost(previous_);
}

bool pumpMessages(int* quitCode) {
    plat::Message msg;
    for (int n = 0; n < MaxMessagesPerPump; ++n) {
        if (!plat::peekMessage(&msg, true)) return false;
        if (msg.msg == plat::MsgQuit) {
            if (quitCode) *quitCode = int(msg.lParam);
            return true;
        }
        plat::translateMessage(&msg);
        plat::dispatchMessage(&msg);
    }
    // Hitting the cap also returns false, as a drained queue does; only the recorded failure tells
    // them apart.
    ADD_FAILURE() << "the message queue never ran dry";
    return false;
}

bool HeadlessSession::pump() {
    if (pumpMessages(&quitCode_)) quit_ = true;
    return quit_;
}

bool HeadlessSession::advance(uint32_t ms, uint32_t stepMs) {
    // A step of 0 would never move done forward, so it means one single step.
    if (stepMs == 0) stepMs = ms;
    for (uint32_t done = 0; done < ms && !quit_;) {
        // The last step is cut to what remains: advance(50, 20) moves 20, 20 and 10.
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
