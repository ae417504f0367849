// The screen pipeline in a real window (needs DISPLAY, for example Xvfb):
// SDL_RenderCopy of the whole 640x480 texture to a scale-sized window on
// each renderer against the SDL host's present of the whole screen, and
// through the SDL host at scale 2 a tactical frame with 20 ships and 40
// torpedoes and a gauge-only change, each composed and presented.
//   DISPLAY=:N build/bin/bench_present
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/sdl_host.h"
#include "play_screen.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "protocol/data.h"
#include "tactical_frame.h"
#include "views/info.h"
#include "views/tactical.h"

using namespace plat;
using benchscreen::PlaceShipsAndTorpedoes;

namespace {

// A renderer by its driver name and a window scale; a whole-texture copy and present per iteration.
void BM_RenderCopyWholeTexture(benchmark::State& state, const char* driver) {
    int scale = int(state.range(0));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no display");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, ScreenWidth * scale, ScreenHeight * scale, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                        ScreenWidth, ScreenHeight)
                                    : nullptr;
    SDL_RendererInfo info{};
    if (renderer) SDL_GetRendererInfo(renderer, &info);
    if (!texture || std::string(info.name) != driver) {
        state.SkipWithError((std::string(driver) + ": " + SDL_GetError()).c_str());
    } else {
        SDL_RenderSetLogicalSize(renderer, ScreenWidth, ScreenHeight);
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        for (auto _ : state) {
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK_CAPTURE(BM_RenderCopyWholeTexture, software, "software")->Arg(1)->Arg(2)->Arg(3)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RenderCopyWholeTexture, opengl, "opengl")->Arg(1)->Arg(2)->Arg(3)->MeasureProcessCPUTime();

// The path the SDL host takes, for the same whole screen at the same scales.
void BM_HostPresentWholeScreen(benchmark::State& state) {
    std::string error;
    std::unique_ptr<SdlHost> host = SdlHost::create(int(state.range(0)), error);
    if (!host) return state.SkipWithError(error.c_str());
    Surface screen(ScreenWidth, ScreenHeight, rgb(10, 20, 30));
    const Rect whole{0, 0, ScreenWidth, ScreenHeight};
    for (auto _ : state) host->present(screen, &whole, 1);
}
BENCHMARK(BM_HostPresentWholeScreen)->Arg(1)->Arg(2)->Arg(3)->MeasureProcessCPUTime();

// The play screen's views on the SDL host at scale 2.
struct Screen {
    std::unique_ptr<SdlHost> host;
    benchscreen::Windows windows;

    Screen() {
        std::string error;
        host = SdlHost::create(2, error);
        if (!host) {
            std::fprintf(stderr, "no SDL window: %s\n", error.c_str());
            return;
        }
        setHost(host.get());
        windows = benchscreen::CreatePlayScreen(INFOWNDPROC, {376, 271, 627, 391});
        InitInfo();
        GetShipInfo(0);
        show();
    }
    // Paints what is pending, composes what changed and presents it, as the
    // idle loop does. Returns the screen pixels presented here (a present
    // that falls due while the messages are taken happens inside the loop).
    int64_t show() {
        Message m;
        while (peekMessage(&m, true)) dispatchMessage(&m);
        composeScreen();
        DamageList changed = takeScreenChanges();
        if (changed.empty()) return 0;
        host->present(screen(), changed.rects(), changed.count());
        int64_t pixels = 0;
        for (int i = 0; i < changed.count(); ++i) pixels += int64_t(changed.rects()[i].width()) * changed.rects()[i].height();
        return pixels;
    }
};

Screen& screenOnce() {
    static Screen s;
    return s;
}

// The screen with the ships and torpedoes shown once: the first frame draws
// every one of them anew, which no later frame does.
Screen& tacticalOnce() {
    static Screen& s = [] () -> Screen& {
        Screen& once = screenOnce();
        PlaceShipsAndTorpedoes(0);
        EndUpdate();
        if (once.host) once.show();
        return once;
    }();
    return s;
}

void BM_TacticalFrameComposedAndPresented(benchmark::State& state) {
    Screen& s = tacticalOnce();
    if (!s.host) return state.SkipWithError("no display");
    int frame = 0;
    int64_t pixels = 0;
    for (auto _ : state) {
        PlaceShipsAndTorpedoes(frame++);
        EndUpdate();
        pixels += s.show();
    }
    state.counters["presented_px"] = benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TacticalFrameComposedAndPresented)->Unit(benchmark::kMicrosecond);

// The damage list's own cost: a tactical frame's rectangles, as the copy
// reports them, added one by one to an empty list.
void BM_DamageListOfATacticalFrame(benchmark::State& state) {
    Screen& s = tacticalOnce();
    if (!s.host) return state.SkipWithError("no display");
    static const DamageList frame = [&s] {
        PlaceShipsAndTorpedoes(3);
        EndUpdate();
        updateWindow(s.windows.tactical);  // painted here, not presented by the loop
        composeScreen();
        return takeScreenChanges();
    }();
    for (auto _ : state) {
        DamageList d;
        for (int i = 0; i < frame.count(); ++i) d.add(frame.rects()[i]);
        benchmark::DoNotOptimize(d);
    }
    state.counters["rects"] = frame.count();
}
BENCHMARK(BM_DamageListOfATacticalFrame);

void BM_GaugeChangeComposedAndPresented(benchmark::State& state) {
    Screen& s = screenOnce();
    if (!s.host) return state.SkipWithError("no display");
    int16_t fuel = 0;
    int64_t pixels = 0;
    for (auto _ : state) {
        me.status[0] = int16_t(fuel++ % 100);
        RefreshInfo();
        pixels += s.show();
    }
    state.counters["presented_px"] = benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GaugeChangeComposedAndPresented)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
