// The line recorder's cost for a whole session: every chunk of a recording
// (QBX_RECORDING, by default the seed session of the fuzz corpus) recorded
// again into a temporary file, header, buffering, flushes and close
// included. Beside the play CPU of the same session (scripts/measure_record.sh)
// this gives the recorder's share of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/record.h"
#include "link/recorder.h"

namespace {

struct Session {
    std::vector<uint8_t> bytes;
    std::vector<LineEvent> events;
    double seconds = 0;
    explicit Session(const char* path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        RecordingReader reader(bytes);
        RecordingHeader header;
        LineEvent e;
        if (!reader.readHeader(header)) return;
        while (reader.next(e) == RecordingReader::Event) events.push_back(e);
        if (!events.empty()) seconds = events.back().ms / 1000.0;
    }
};

const char* RecordingPath() {
    const char* path = std::getenv("QBX_RECORDING");
    return path ? path : QBX_SOURCE_DIR "/fuzz/corpus/recording/session";
}

void BM_RecordSession(benchmark::State& state) {
    static const Session session(RecordingPath());
    if (session.events.empty()) return state.SkipWithError("no recording to record again");
    const std::string out = "/tmp/qbx-bench-recorder-" + std::to_string(getpid());
    std::string error;
    for (auto _ : state) {
        if (!RecorderStart(out.c_str(), false, error)) return state.SkipWithError(error.c_str());
        RecordLineOpened("COM2");
        for (const LineEvent& e : session.events) RecordLine(e.direction, e.bytes, e.count);
        benchmark::DoNotOptimize(RecorderStop());
    }
    unlink(out.c_str());
    state.counters["session_s"] = session.seconds;
    state.counters["chunks"] = double(session.events.size());
}
BENCHMARK(BM_RecordSession)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
