// A host for dialog tests: whenever the platform's loop has nothing left to
// do (every message handled, every paint done) it runs the test's next step,
// which looks at the screen and pushes the next input.
#pragma once
#include <deque>
#include <functional>
#include <string>

#include "platform/host.h"

namespace qbxtest {

class StepHost : public plat::Host {
public:
    using Step = std::function<void()>;
    void present(const plat::Surface&, const plat::Rect*, int) override {}
    bool pollEvent(plat::HostEvent& ev) override;
    void wait(const int* fds, int fdCount, uint32_t deadlineMs) override;
    uint32_t nowMs() override { return now_; }
    void beep() override { ++beeps; }
    void minimize() override {}
    void maximize() override {}
    void restore() override {}
    bool isMinimized() override { return false; }
    void flash(bool) override {}
    void setCursor(const plat::CursorImage*) override {}
    void setIcon(int, int, const uint8_t*) override {}
    void setTitle(const char*) override {}

    void then(Step step) { steps_.push_back(std::move(step)); }
    void click(int x, int y);  // screen coordinates
    void key(uint16_t code);
    void type(const std::string& text);
    bool stepsDone() const { return steps_.empty(); }

    int beeps = 0;

private:
    void push(plat::HostEvent ev) { events_.push_back(ev); }
    std::deque<plat::HostEvent> events_;
    std::deque<Step> steps_;
    uint32_t now_ = 1000;
};

}  // namespace qbxtest
