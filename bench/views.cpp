// The play views at their worst: a tactical frame with every table full,
// against clearing the same back buffer; and galactic paints.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "hosts/headless_host.h"
#include "play_screen.h"
#include "platform/window.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "views/galactic.h"
#include "views/tactical.h"

using namespace plat;

namespace {

using benchscreen::View;

struct Screen {
    HeadlessHost host;
    Wnd* main = nullptr;
    Wnd* tactical = nullptr;
    Wnd* galactic = nullptr;

    Screen() {
        host.setManualClock(true);
        setHost(&host);
        benchscreen::Windows w = benchscreen::CreatePlayScreen(GALACTICWNDPROC, {375, 1, 626, 252});
        main = w.main;
        tactical = w.tactical;
        galactic = w.other;
        InitGalactic();
    }
    void pump() {
        Message m;
        while (peekMessage(&m, true)) dispatchMessage(&m);
    }
};

Screen& screenOnce() {
    static Screen s;
    return s;
}

int16_t spread(int i, int mod) { return int16_t(20 + (i * 37) % mod); }

// Every table at capacity, with the largest pictures and every label on.
void FillTacticalTables() {
    // Torpedoes as pictures and plasmas in their squares: the costlier look.
    options.tacticalFlags[5] = 0;
    me.alert = 0;
    TacPlanetCount = TAC_PLANET_MAX;
    for (int16_t i = 0; i < TAC_PLANET_MAX; ++i)
        TacPlanetTable[i] = TacPlanet{spread(i, 330), spread(i * 7, 330), int16_t(i % 5), 7, i};
    TacExplodCount = TAC_EXPLOD_MAX;
    for (int16_t i = 0; i < TAC_EXPLOD_MAX; ++i)
        TacExplodTable[i] = i % 2 ? TacExplod{spread(i, 330), spread(i * 3, 330), 1, int16_t(i % 5)}
                                  : TacExplod{spread(i, 330), spread(i * 3, 330), 3, int16_t(5 + i % 7)};
    TacTorpCount = TAC_TORP_MAX;
    for (int16_t i = 0; i < TAC_TORP_MAX; ++i)
        TacTorpTable[i] = TacTorp{spread(i * 5, 340), spread(i * 11, 340), int16_t(i % 2), int16_t(i % 3 == 0)};
    TacLineCount = TAC_LINE_MAX;
    for (int16_t i = 0; i < TAC_LINE_MAX; ++i)
        TacLineTable[i] = TacLine{0, int16_t(i * 15), 374, int16_t(374 - i * 15), int16_t(i % 6)};
    TacShipCount = TAC_SHIP_MAX;
    for (int16_t i = 0; i < TAC_SHIP_MAX; ++i)
        TacShipTable[i] = TacShip{spread(i * 13, 330), spread(i * 17, 330), 0x20, int16_t((i * 29) % SHIP_PICTURES), i};
}

void FillGalacticTables() {
    options.galacticFlags[2] = 1;
    for (int16_t i = 0; i < PLANET_COUNT; ++i)
        GalaPlanetTable[i] = GalaPlanet{spread(i, 220), spread(i * 7, 220), int16_t(i & 0xF), int16_t(i % 5), 1};
    for (int16_t i = 0; i < PLAYER_COUNT; ++i)
        GalaPlayerTable[i] = GalaPlayer{spread(i * 3, 220), spread(i * 11, 220), int16_t(i % 4 ? 1 : 9), int16_t(i % 5)};
}

// The baseline: clearing the tactical view's back buffer.
void BM_ClearTacticalBuffer(benchmark::State& state) {
    Screen& s = screenOnce();
    Dc* like = getDc(s.tactical);
    Bitmap* bm = createCompatibleBitmap(like, View, View);
    releaseDc(s.tactical, like);
    Dc* dc = createMemoryDc(nullptr);
    Bitmap* old = selectBitmap(dc, bm);
    for (auto _ : state) {
        bitBlt(dc, 0, 0, View, View, nullptr, 0, 0, Rop::Blackness);
        benchmark::ClobberMemory();
    }
    selectBitmap(dc, old);
    deleteDc(dc);
    deleteBitmap(bm);
}
BENCHMARK(BM_ClearTacticalBuffer);

// What an End packet costs: clear, compose every table, invalidate.
void BM_TacticalFrameFullTables(benchmark::State& state) {
    Screen& s = screenOnce();
    FillTacticalTables();
    for (auto _ : state) {
        EndUpdate();
        benchmark::ClobberMemory();
    }
    s.pump();
}
BENCHMARK(BM_TacticalFrameFullTables);

// A paint after a full planet packet: all 40 planets onto the layer, then the players.
void BM_GalacticPaintAllPlanets(benchmark::State& state) {
    Screen& s = screenOnce();
    FillGalacticTables();
    for (auto _ : state) {
        EraseAllPlanets();
        RefreshGalacticPlanets();
        invalidate(s.galactic, nullptr, false);
        s.pump();
    }
}
BENCHMARK(BM_GalacticPaintAllPlanets);

// The paced paint of play: the layer copy and 20 player letters.
void BM_GalacticPaintPlayers(benchmark::State& state) {
    Screen& s = screenOnce();
    FillGalacticTables();
    for (auto _ : state) {
        invalidate(s.galactic, nullptr, false);
        s.pump();
    }
}
BENCHMARK(BM_GalacticPaintPlayers);

}  // namespace

BENCHMARK_MAIN();
