/*
 * Opens a raw pseudo-terminal, keeps the non-blocking master and the slave's path, and plays the
 * far end of the line through poll loops bounded by a steady-clock deadline. The reading calls all
 * take bytes from the same master, so what one consumes the next no longer sees. A failed open
 * leaves the master at -1.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace qbxtest {

namespace {
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

PtyPair::PtyPair() {
    int m = -1, s = -1;
    char name[256] = {0};
    struct termios raw {};
    // Without raw mode the terminal would echo the master's bytes back and translate line ends.
    cfmakeraw(&raw);
    if (openpty(&m, &s, name, &raw, nullptr) != 0) return;
    master_ = m;
    slavePath_ = name;
    ::close(s);
    // Non-blocking, so a full or empty line gives EAGAIN and the loops below can keep their
    // deadlines.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    releaseSlave();
    closeMaster();
}

void PtyPair::holdSlave() {
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal; a second
    // call keeps the descriptor already held.
    if (heldSlave_ < 0) heldSlave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
}

// While this descriptor is open the slave still counts as in use, so release it before expecting
// hungUp to turn true.
void PtyPair::releaseSlave() {
    if (heldSlave_ >= 0) ::close(heldSlave_);
    heldSlave_ = -1;
}

void PtyPair::closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

bool PtyPair::write(const void* bytes, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    int64_t deadline = nowMs() + 5000;
    while (n > 0 && nowMs() < deadline) {
        ssize_t w = ::write(master_, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            // The line is full: wait at most 10 ms for room, then check the deadline again.
            struct pollfd pfd {master_, POLLOUT, 0};
            poll(&pfd, 1, 10);
        }
    }
    return n == 0;
}

std::vector<uint8_t> PtyPair::read(size_t n, int timeoutMs) {
    std::vector<uint8_t> out;
    int64_t deadline = nowMs() + timeoutMs;
    while (out.size() < n) {
        int64_t left = deadline - nowMs();
        if (left <= 0) break;
        struct pollfd pfd {master_, POLLIN, 0};
        if (poll(&pfd, 1, int(left)) <= 0) continue;
        uint8_t buf[4096];
        // Asks for no more than is still missing, leaving later bytes for the next call: with n =
        // 5000 and 4096 in hand, at most 904.
        ssize_t r = ::read(master_, buf, sizeof buf < n - out.size() ? sizeof buf : n - out.size());
        if (r > 0) out.insert(out.end(), buf, buf + r);
        else if (r < 0 && errno != EAGAIN && errno != EINTR) break;
        else if (r == 0) break;
    }
    return out;
}

std::vector<uint8_t> PtyPair::drain(int timeoutMs) {
    std::vector<uint8_t> out;
    int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        int64_t left = deadline - nowMs();
        if (left <= 0) break;
        struct pollfd pfd {master_, POLLIN, 0};
        if (poll(&pfd, 1, int(left)) <= 0) continue;
        uint8_t buf[4096];
        ssize_t r = ::read(master_, buf, sizeof buf);
        if (r > 0) out.insert(out.end(), buf, buf + r);
        else if (r < 0 && errno != EAGAIN && errno != EINTR) break;
        else if (r == 0) break;
    }
    return out;
}

bool PtyPair::hungUp(int timeoutMs) {
    int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        struct pollfd pfd {master_, POLLIN, 0};
        // A timeout already spent still polls once, without waiting.
        int left = int(deadline - nowMs());
        int r = poll(&pfd, 1, left < 0 ? 0 : left);
        if (r > 0) {
            if (pfd.revents & POLLHUP) return true;
            // Waiting output is read and thrown away here, so collect what matters first.
            uint8_t buf[256];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n < 0 && errno == EIO) return true;
        }
        if (nowMs() >= deadline) return false;
    }
}

}  // namespace qbxtest
