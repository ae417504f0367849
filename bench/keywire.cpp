// Key to wire: the time from a character typed into the terminal (an input
// event waiting in the host) until its byte can be read at the far end of
// the line, a pseudo-terminal. The whole program runs on the headless host;
// each round takes the loop's own steps: messages first, the line when none.
//
//   bench_keywire [--benchmark_repetitions=N]
// Reports the mean per round and the median, 99th percentile and worst in µs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "hosts/headless_host.h"
#include "platform/comm.h"
#include "platform/window.h"
#include "shell/quillbex.h"
#include "shell/state.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// One turn of the main loop.
void Turn() {
    plat::Message msg;
    if (!plat::peekMessage(&msg, true)) return PollState();
    plat::translateMessage(&msg);
    plat::dispatchMessage(&msg);
}

void KeyToWire(benchmark::State& state) {
    int master = -1, slave = -1;
    char name[128];
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) return state.SkipWithError("no pseudo-terminal");
    std::string config = std::filesystem::temp_directory_path() / "qbx-keywire-XXXXXX";
    if (!mkdtemp(config.data())) return state.SkipWithError("no temporary folder");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    plat::setPortDevice("COM2", name);
    plat::HeadlessHost host;
    plat::setHost(&host);
    if (!StartQuillbex()) return state.SkipWithError("the program did not start");
    for (int i = 0; i < 1000; ++i) Turn();  // start-up's paints

    std::vector<double> us;
    uint8_t byte = 0;
    for (auto _ : state) {
        plat::HostEvent ev;
        ev.type = plat::HostEvent::Text;
        ev.ch = 'k';
        auto start = Clock::now();
        host.push(ev);
        while (!Readable(master)) Turn();
        auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        state.SetIterationTime(took / 1e6);
        us.push_back(took);
        if (read(master, &byte, 1) != 1 || byte != 'k') return state.SkipWithError("the wrong byte came");
        // The paint that follows is the loop's own business, not the wire's.
        for (int i = 0; i < 20; ++i) Turn();
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[us.size() * 99 / 100];
        state.counters["max_us"] = us.back();
    }
    if (hWndMain) plat::destroyWindow(hWndMain);
    for (int i = 0; i < 100; ++i) Turn();
    plat::setHost(nullptr);
    close(slave);
    close(master);
    std::filesystem::remove_all(config);
}

}  // namespace

BENCHMARK(KeyToWire)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
