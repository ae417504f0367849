// Terminal emulator throughput on recorded output of real programs, beside a
// reference emulator library fed the same bytes in the same chunks, and a
// bare loop that only stores printable bytes into a ring of rows.
//
// QBX_TERM_STREAM names a file written by scripts/gen_term_stream.sh; when
// it is not set the script records a fresh stream into a temporary file.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/vtemu.h"

namespace {

// What one serial read delivers at most (the size of the receive buffer).
constexpr size_t Chunk = 4096;

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> RecordStream() {
    const std::string path = (std::filesystem::temp_directory_path() / "qbx_term_stream.bin").string();
    const std::string cmd = std::string("'") + QBX_SOURCE_DIR + "/scripts/gen_term_stream.sh' '" + path + "' >&2";
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<uint8_t> bytes = ReadFile(path);
    std::filesystem::remove(path);
    return bytes;
}

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> bytes = [] {
        const char* given = std::getenv("QBX_TERM_STREAM");
        return given ? ReadFile(given) : RecordStream();
    }();
    return bytes;
}

template <class Feed>
void FeedInChunks(const std::vector<uint8_t>& s, Feed feed) {
    for (size_t at = 0; at < s.size(); at += Chunk) feed(s.data() + at, std::min(Chunk, s.size() - at));
}

bool HaveStream(benchmark::State& state) {
    if (!Stream().empty()) return true;
    state.SkipWithError("no terminal stream recorded");
    return false;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Stream().size()));
}

void BM_VtProcess(benchmark::State& state) {
    if (!HaveStream(state)) return;
    VtInit();
    for (auto _ : state) {
        FeedInChunks(Stream(), [](const uint8_t* p, size_t n) { VtProcess(p, int16_t(n)); });
        benchmark::DoNotOptimize(VtRowForTest(0));
    }
    Finish(state);
}

void BM_Libvterm(benchmark::State& state) {
    if (!HaveStream(state)) return;
    VTerm* vt = vterm_new(NUM_ROWS, NUM_COLUMNS);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        FeedInChunks(Stream(), [vt](const uint8_t* p, size_t n) {
            vterm_input_write(vt, reinterpret_cast<const char*>(p), n);
        });
        benchmark::ClobberMemory();
    }
    vterm_free(vt);
    Finish(state);
}

// The floor any emulator pays: printable bytes stored, LF moves to the next row.
void BM_StorePrintableOnly(benchmark::State& state) {
    if (!HaveStream(state)) return;
    static char rows[NUM_ROWS][NUM_COLUMNS];
    int row = 0, column = 0;
    for (auto _ : state) {
        FeedInChunks(Stream(), [&](const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                const uint8_t c = p[i];
                if (c == '\n') {
                    row = (row + 1) % NUM_ROWS;
                    column = 0;
                } else if (c >= 0x20 && c < 0x7F) {
                    rows[row][column] = char(c);
                    column = std::min(column + 1, NUM_COLUMNS - 1);
                }
            }
        });
        benchmark::DoNotOptimize(rows);
    }
    Finish(state);
}

}  // namespace

BENCHMARK(BM_VtProcess);
BENCHMARK(BM_Libvterm);
BENCHMARK(BM_StorePrintableOnly);
BENCHMARK_MAIN();
