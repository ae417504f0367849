#include "support/headless.h"

#include <gtest/gtest.h>

#include "platform/window.h"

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
    if (plat::host() == &host_) plat::setHost(previous_);
}

bool HeadlessSession::pump() {
    plat::Message msg;
    for (int n = 0; n < MaxMessagesPerPump; ++n) {
        if (!plat::peekMessage(&msg, true)) return quit_;
        if (msg.msg == plat::MsgQuit) {
            quit_ = true;
            quitCode_ = int(msg.lParam);
            return true;
        }
        plat::translateMessage(&msg);
        plat::dispatchMessage(&msg);
    }
    ADD_FAILURE() << "the message queue never ran dry";
    return quit_;
}

bool HeadlessSession::advance(uint32_t ms, uint32_t stepMs) {
    if (stepMs == 0) stepMs = ms;
    for (uint32_t done = 0; done < ms && !quit_;) {
        uint32_t step = ms - done < stepMs ? ms - done : stepMs;
        host_.advance(step);
        done += step;
        pump();
    }
    return quit_;
}

void HeadlessSession::key(uint16_t code, bool alt, bool ctrl, bool shift) {
    plat::HostEvent ev;
    ev.type = plat::HostEvent::KeyDown;
    ev.key = code;
    ev.ch = alt && code < 128 ? char(code) : '\0';
    ev.alt = alt;
    ev.ctrl = ctrl;
    ev.shift = shift;
    host_.push(ev);
    ev.type = plat::HostEvent::KeyUp;
    host_.push(ev);
}

void HeadlessSession::type(const std::string& text) {
    for (char c : text) {
        if (c == '\r' || c == '\t' || c == '\b' || c == '\x1b') {
            key(uint16_t(c));
            continue;
        }
        plat::HostEvent ev;
        ev.type = plat::HostEvent::Text;
        ev.ch = c;
        host_.push(ev);
    }
}

void HeadlessSession::move(int x, int y) {
    plat::HostEvent ev;
    ev.type = plat::HostEvent::MouseMove;
    ev.x = x;
    ev.y = y;
    host_.push(ev);
}

void HeadlessSession::click(int x, int y, uint8_t button, bool shift, bool ctrl) {
    plat::HostEvent ev;
    ev.type = plat::HostEvent::MouseDown;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    ev.shift = shift;
    ev.ctrl = ctrl;
    host_.push(ev);
    ev.type = plat::HostEvent::MouseUp;
    host_.push(ev);
}

plat::Surface HeadlessSession::shot() {
    plat::composeScreen();
    return plat::screen();
}

}  // namespace qbxtest
