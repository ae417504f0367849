#include "hosts/headless_host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace plat {

namespace {

uint64_t realUs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Milliseconds from now until the deadline; -1 without one.
int msUntil(uint32_t now, uint32_t deadline) {
    if (deadline == UINT32_MAX) return -1;
    int32_t left = int32_t(deadline - now);
    return left < 0 ? 0 : left;
}

// Waits of -1 have no limit.
int earlier(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

}  // namespace

HeadlessHost::HeadlessHost() : startUs_(realUs()) {}

void HeadlessHost::present(const Surface& screen, const Rect* changed, int count) {
    copyChanged(lastFrame, screen, changed, count);
}

uint32_t HeadlessHost::nowMs() { return manual_ ? manualNow_ : uint32_t((realUs() - startUs_) / 1000); }

void HeadlessHost::setManualClock(bool manual) {
    if (manual == manual_) return;
    // The clock goes on from where it stands, so timers see no jump.
    if (manual) manualNow_ = nowMs();
    else startUs_ = realUs() - uint64_t(manualNow_) * 1000;
    manual_ = manual;
}

void HeadlessHost::advance(uint32_t ms) {
    manualNow_ += ms;
    if (!manual_) startUs_ -= uint64_t(ms) * 1000;
}

void HeadlessHost::feedScript() {
    ScriptStep step;
    while (player_.take(nowMs(), false, step)) playStep(step, queue_);
}

bool HeadlessHost::pollEvent(HostEvent& ev) {
    feedScript();
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
}

void HeadlessHost::wait(const int* fds, int fdCount, uint32_t deadlineMs) {
    if (!queue_.empty()) return;
    // The loop is idle, so a due shot shows every earlier input handled.
    ScriptStep step;
    if (player_.take(nowMs(), true, step)) return playStep(step, queue_);
    std::vector<pollfd> pfds;
    for (int i = 0; i < fdCount; ++i) pfds.push_back(pollfd{fds[i], POLLIN, 0});
    uint32_t now = nowMs();
    // A test's clock stands still: only what is readable now counts.
    int timeout = manual_ ? 0 : earlier(msUntil(now, deadlineMs), msUntil(now, player_.nextAt()));
    while (poll(pfds.data(), pfds.size(), timeout) < 0 && errno == EINTR) {
    }
}

}  // namespace plat
