#include "platform/ending.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/app.h"
#include "platform/host.h"

namespace plat {

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t caught = 0;
int wakePipe[2] = {-1, -1};
pid_t owner = 0;
EndingHook hook = nullptr;

void onSignal(int sig) {
    // A child between fork and exec still has this handler: it ends as it would have.
    if (getpid() != owner) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    int saved = errno;
    if (!caught) caught = sig;
    char b = char(sig);
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &b, 1);
    errno = saved;
}

// The first thread to end the program says the last words. Another that
// comes to an end meanwhile (the graphics driver's threads find the display
// gone too) waits here, so the process ends only after them; the same
// thread again (the display failed while the window was being released)
// goes on.
std::atomic<std::thread::id> endingThread{};

bool firstToEnd() {
    std::thread::id none{};
    if (endingThread.compare_exchange_strong(none, std::this_thread::get_id())) return true;
    if (none != std::this_thread::get_id())
        for (;;) pause();
    return false;
}

void lastWords() {
    EndingHook h = hook;
    hook = nullptr;
    if (h) h();
    std::fflush(nullptr);
}

}  // namespace

void setEndingHook(EndingHook h) { hook = h; }

bool catchEndSignals() {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    owner = getpid();
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : EndSignals) sigaction(sig, &sa, nullptr);
    return true;
}

void releaseEndSignals() {
    for (int sig : EndSignals) signal(sig, SIG_DFL);
}

int endSignalFd() { return wakePipe[0]; }

void endIfSignalled() {
    int sig = caught;
    if (!sig) return;
    if (firstToEnd()) lastWords();
    // The display is still there: the window goes the normal way.
    stopPlatform(AppOptions{});
    _exit(sig == SIGHUP ? 128 + sig : 0);
}

void displayLost(const char* displayName) {
    bool first = firstToEnd();
    std::fprintf(stderr, "quillbex: display %s lost\n", displayName ? displayName : "");
    if (first) lastWords();
    // Nothing else may run: any teardown would wait on the dead connection.
    _exit(1);
}

}  // namespace plat
