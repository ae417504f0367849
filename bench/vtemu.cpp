// Terminal emulator throughput on recorded output of real programs: the
// classic emulator, the modern terminal, the bare library under the modern
// one fed the same bytes in the same chunks, and a bare loop that only
// stores printable bytes into a ring of rows.
//
// Three streams: "mixed", a file written by scripts/gen_term_stream.sh (named
// by QBX_TERM_STREAM, else recorded afresh into a temporary file), "top",
// the interactive top screens of the terminal tests' fixtures, and
// "top_colour", the same program in colour with its highlights.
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
#include "link/vtmodern.h"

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

const std::vector<uint8_t>& MixedStream() {
    static const std::vector<uint8_t> bytes = [] {
        const char* given = std::getenv("QBX_TERM_STREAM");
        return given ? ReadFile(given) : RecordStream();
    }();
    return bytes;
}

// A recorded session of the terminal tests' fixtures repeated to about a
// megabyte, so one pass is long enough to time.
std::vector<uint8_t> Repeated(const char* fixture) {
    const std::vector<uint8_t> once =
        ReadFile(std::string(QBX_SOURCE_DIR) + "/tests/terminal/streams/" + fixture + ".bin");
    std::vector<uint8_t> many;
    while (!once.empty() && many.size() < (1u << 20)) many.insert(many.end(), once.begin(), once.end());
    return many;
}

const std::vector<uint8_t>& TopStream() {
    static const std::vector<uint8_t> bytes = Repeated("top");
    return bytes;
}

const std::vector<uint8_t>& TopColourStream() {
    static const std::vector<uint8_t> bytes = Repeated("top_colour");
    return bytes;
}

enum class Which { Mixed, Top, TopColour };
const std::vector<uint8_t>& Stream(Which which) {
    switch (which) {
    case Which::Top: return TopStream();
    case Which::TopColour: return TopColourStream();
    default: return MixedStream();
    }
}

template <class Feed>
void FeedInChunks(const std::vector<uint8_t>& s, Feed feed) {
    for (size_t at = 0; at < s.size(); at += Chunk) feed(s.data() + at, std::min(Chunk, s.size() - at));
}

bool HaveStream(benchmark::State& state, Which which) {
    if (!Stream(which).empty()) return true;
    state.SkipWithError("no terminal stream recorded");
    return false;
}

void Finish(benchmark::State& state, Which which) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Stream(which).size()));
}

void BM_VtProcess(benchmark::State& state, Which which) {
    if (!HaveStream(state, which)) return;
    VtInit();
    for (auto _ : state) {
        FeedInChunks(Stream(which), [](const uint8_t* p, size_t n) { VtProcess(p, int16_t(n)); });
        benchmark::DoNotOptimize(VtRowForTest(0));
    }
    Finish(state, which);
}

// What the console does with each chunk in modern mode, scrollback included.
void BM_Modern(benchmark::State& state, Which which) {
    if (!HaveStream(state, which)) return;
    VmInit();
    for (auto _ : state) {
        FeedInChunks(Stream(which), [](const uint8_t* p, size_t n) { VmProcess(p, int16_t(n)); });
        benchmark::DoNotOptimize(VmViewCell(0, 0));
    }
    Finish(state, which);
}

void BM_Libvterm(benchmark::State& state, Which which) {
    if (!HaveStream(state, which)) return;
    VTerm* vt = vterm_new(NUM_ROWS, NUM_COLUMNS);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        FeedInChunks(Stream(which), [vt](const uint8_t* p, size_t n) {
            vterm_input_write(vt, reinterpret_cast<const char*>(p), n);
        });
        benchmark::ClobberMemory();
    }
    vterm_free(vt);
    Finish(state, which);
}

// The floor any emulator pays: printable bytes stored, LF moves to the next row.
void BM_StorePrintableOnly(benchmark::State& state, Which which) {
    if (!HaveStream(state, which)) return;
    static char rows[NUM_ROWS][NUM_COLUMNS];
    int row = 0, column = 0;
    for (auto _ : state) {
        FeedInChunks(Stream(which), [&](const uint8_t* p, size_t n) {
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
    Finish(state, which);
}

}  // namespace

BENCHMARK_CAPTURE(BM_VtProcess, mixed, Which::Mixed);
BENCHMARK_CAPTURE(BM_Modern, mixed, Which::Mixed);
BENCHMARK_CAPTURE(BM_Libvterm, mixed, Which::Mixed);
BENCHMARK_CAPTURE(BM_StorePrintableOnly, mixed, Which::Mixed);
BENCHMARK_CAPTURE(BM_VtProcess, top, Which::Top);
BENCHMARK_CAPTURE(BM_Modern, top, Which::Top);
BENCHMARK_CAPTURE(BM_Libvterm, top, Which::Top);
BENCHMARK_CAPTURE(BM_StorePrintableOnly, top, Which::Top);
BENCHMARK_CAPTURE(BM_VtProcess, top_colour, Which::TopColour);
BENCHMARK_CAPTURE(BM_Modern, top_colour, Which::TopColour);
BENCHMARK_CAPTURE(BM_Libvterm, top_colour, Which::TopColour);
BENCHMARK_CAPTURE(BM_StorePrintableOnly, top_colour, Which::TopColour);
BENCHMARK_MAIN();
