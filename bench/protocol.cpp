// Framer plus handlers on a recorded stream of play updates, fed in reads of
// one receive buffer each. The views, message window, warning line, entry
// window and state machine are cheap no-ops here, so the figure is the
// protocol's own cost; compare it with a 38400-baud line (3840 bytes/s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "input/entry.h"
#include "input/warning.h"
#include "link/modem.h"
#include "link/serial.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "shell/state.h"
#include "text/debug.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

// No-op stand-ins for the modules the handlers call.
Options options;
// Constant, so the SetState stub below cannot take the handlers out of play.
int16_t GetState() { return ST_PLAY; }
void SetState(int16_t) {}
void InsertMessage(const uint8_t*) {}
void InsertPlayer(int16_t, const uint8_t*) {}
void RemovePlayer(int16_t) {}
void Warning(const uint8_t*) {}
void WarningCstr(const char*) {}
void RefreshEntry() {}
void ResetConsoleParser() {}
void RefreshInfo() {}
// Unlike the empty stubs, this one keeps the class it is given, so code reading me.shipClass sees
// the latest value.
void GetShipInfo(int16_t shipClass) { me.shipClass = shipClass; }
void RefreshGalacticPlayers() {}
void RefreshGalacticPlanets() {}
void EraseAllPlanets() {}
void BeginUpdate() {}
void EndUpdate() {}
void DebugMessage(const char*, ...) {}

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the stream from a generator with a fixed seed rather than from a captured line. Every
// draw advances the one generator, so adding or moving a draw changes all the data after it.
struct Recorder {
    std::mt19937 rng{42};
    Bytes stream;

    // Yields 0 to n - 1; n must be positive.
    int Any(int n) { return int(rng() % unsigned(n)); }

    // Frames a body as 0xE0 plus the type, a length byte, then the body: type 10 with no body
    // gives EA 00. The length is one byte, so a body must stay within 255 bytes.
    void Packet(uint8_t type, const Bytes& body) {
        stream.push_back(uint8_t(0xE0 + type));
        stream.push_back(uint8_t(body.size()));
        stream.insert(stream.end(), body.begin(), body.end());
    }
    // Packs 9-bit x, 9-bit y and six further bits into three bytes, high bits first. x = 301, y =
    // 206 and low6 = 5 give 96 B3 85. A low6 above 63 would spill into y.
    void Pos(Bytes& b, int low6) {
        int x = Any(512), y = Any(512);
        b.insert(b.end(), {uint8_t(x >> 1), uint8_t((x & 1) << 7 | y >> 2), uint8_t((y & 3) << 6 | low6)});
    }
    Bytes Records(int count, int extra, int low6Range) {
        Bytes b;
        for (int i = 0; i < count; i++) {
            Pos(b, Any(low6Range));
            for (int e = 0; e < extra; e++) b.push_back(uint8_t(Any(256)));
        }
        return b;
    }
    // Unlike Pos, fields run on lowest bit first across byte edges, and the size rounds up: 10
    // records of 18 bits are 180 bits, so 23 bytes.
    Bytes StreamTorps(int count, bool plasma) {
        Bytes b((count * (plasma ? 19 : 18) + 7) / 8, 0);
        int bit = 0;
        auto put = [&](int v, int n) {
            for (int j = 0; j < n; j++, bit++) b[size_t(bit / 8)] |= uint8_t(((v >> j) & 1) << (bit % 8));
        };
        for (int i = 0; i < count; i++) {
            if (plasma) put(Any(2), 1);
            put(Any(512), 9);
            put(Any(512), 9);
        }
        return b;
    }
    void Ships() {
        Bytes b;
        for (int i = 0; i < 8; i++) {
            // Bit 1 is set in the first record alone; the mask clears it in the other seven.
            Pos(b, i == 0 ? 2 | Any(2) : Any(64) & ~2);
            int image = i == 0 ? 2 * 16 + Any(16) : Any(480);
            // The image number needs 9 bits, so its top bit shares a byte with the value above it:
            // 5 and image 300 give 29 2C.
            b.insert(b.end(), {uint8_t(Any(20) << 3 | image >> 8), uint8_t(image)});
        }
        Packet(3, b);
    }
    void Update(int n) {
        Packet(10, {});
        Ships();
        Packet(4, Records(5, 1, 64));
        Packet(5, Records(6, 0, 4));
        Packet(21, StreamTorps(10, false));
        Packet(22, StreamTorps(5, false));
        Packet(23, StreamTorps(2, true));
        Packet(6, Records(4, 0, 64));
        Packet(7, Records(2, 2, 64));
        Packet(11, {});
        Packet(13, {uint8_t(Any(256)), uint8_t(Any(256)), uint8_t(Any(256)), 0x97, 0x59, 0xA3});
        Bytes gships;
        for (int slot = 0; slot < 16; slot++) {
            Pos(gships, slot);
            gships.push_back(uint8_t(Any(5)));
        }
        Packet(0, gships);
        Packet(1, {uint8_t(Any(40) << 2 | Any(4)), uint8_t(Any(256))});
        // Both rarer packets also go out at n = 0.
        if (n % 10 == 0) Packet(2, Records(40, 0, 64));
        if (n % 25 == 0) Packet(8, Bytes(40, 'm'));
    }
};

const Bytes& Stream() {
    static const Bytes s = [] {
        Recorder r;
        for (int n = 0; n < 2000; n++) r.Update(n);
        return r.stream;
    }();
    return s;
}

void BM_FramerAndHandlers(benchmark::State& state) {
    const Bytes& s = Stream();
    // Clears what an earlier run left; passes within a run carry on from each other.
    ResetGameData();
    ResetFraming();
    for (auto _ : state) {
        // Reads ignore packet edges, so a packet can be split between two calls.
        for (size_t at = 0; at < s.size(); at += sizeof inbuf) {
            const size_t n = std::min(sizeof inbuf, s.size() - at);
            std::memcpy(inbuf, s.data() + at, n);
            ProcessSerialDuringPlay(int16_t(n));
        }
        benchmark::DoNotOptimize(TacTorpCount);
    }
    const double bytes = double(state.iterations()) * double(s.size());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["x38400baud"] = benchmark::Counter(bytes / 3840.0, benchmark::Counter::kIsRate);
    state.counters["stream_bytes"] = double(s.size());
}
BENCHMARK(BM_FramerAndHandlers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
