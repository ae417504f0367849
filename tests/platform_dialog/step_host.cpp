/*
 * Drives a dialog test from two queues: pollEvent hands out queued input, and once that runs dry
 * wait runs one test step, which may queue more.
 */
#include "platform_dialog/step_host.h"

#include <gtest/gtest.h>

#include "platform/window.h"
#include "support/events.h"

namespace qbxtest {

bool StepHost::pollEvent(plat::HostEvent& ev) {
    if (events_.empty()) return false;
    ev = events_.front();
    events_.pop_front();
    return true;
}

void StepHost::wait(const int*, int, uint32_t) {
    // Steps are far apart in time, so clicks of different steps never make a double click.
    now_ += 1000;
    // With no step left nothing would close the dialog, so a quit message ends the loop and the
    // test fails rather than hangs.
    if (steps_.empty()) {
        ADD_FAILURE() << "the dialog is still open after the last step";
        plat::postQuitMessage(0);
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    plat::composeScreen();
    step();
}

void StepHost::click(int x, int y) {
    push(mouseEvent(plat::HostEvent::MouseMove, x, y));
    for (const plat::HostEvent& ev : mouseClick(x, y)) push(ev);
}

void StepHost::key(uint16_t code) {
    for (const plat::HostEvent& ev : keyPress(code)) push(ev);
}

void StepHost::type(const std::string& text) {
    for (const plat::HostEvent& ev : typed(text)) push(ev);
}

}  // namespace qbxtest
