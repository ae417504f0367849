// The SDL host where there is no X display (SDL's offscreen driver): a thread
// watches the ports; input already waiting is handed out without a wait,
// typed text in Latin-1, keys with their modifiers; an exposed window is
// drawn again, a small one centred on the screen; a beep is heard through
// SDL's disk audio driver, which writes the samples played to a file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/sdl_host.h"
#include "platform/window.h"

using namespace plat;

namespace {

struct Offscreen : ::testing::Test {
    std::unique_ptr<SdlHost> host;
    HostEvent ev;
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        host = SdlHost::create(1, error);
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(host) << error;
        // The window's own first events out of the way.
        for (int i = 0; i < 10; ++i) {
            while (host->pollEvent(ev)) {
            }
            host->wait(nullptr, 0, host->nowMs() + 10);
        }
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
};

std::vector<int16_t> samplesIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The sound between the device's silences, once a buffer of silence follows it.
std::vector<int16_t> toneIn(const std::vector<int16_t>& samples) {
    auto sounding = [](int16_t s) { return s != 0; };
    auto first = std::find_if(samples.begin(), samples.end(), sounding);
    auto last = std::find_if(samples.rbegin(), samples.rend(), sounding).base();
    if (first == samples.end() || samples.end() - last < 512) return {};
    return std::vector<int16_t>(first, last);
}

TEST_F(Offscreen, AReadablePortEndsTheWaitAndWaitingInputComesAtOnceInLatin1) {
    int port[2];
    ASSERT_EQ(pipe(port), 0);
    uint32_t start = host->nowMs();
    host->wait(&port[0], 1, start + 100);
    EXPECT_GE(host->nowMs() - start, 90u);  // nothing to read: the deadline ends it
    ASSERT_EQ(write(port[1], "x", 1), 1);
    start = host->nowMs();
    host->wait(&port[0], 1, start + 10000);
    EXPECT_LT(host->nowMs() - start, 5000u);
    close(port[0]);
    close(port[1]);

    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 30;
        e.button.y = 40;
        push(e);
    }
    ASSERT_TRUE(host->pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::MouseDown);
    ASSERT_TRUE(host->pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::MouseUp);
    EXPECT_EQ(ev.x, 30);
    EXPECT_FALSE(host->pollEvent(ev));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9\xD1\x91\xE2\x82\xACx");  // e acute, Cyrillic yo, euro sign, x
    push(text);
    std::string typed;
    while (host->pollEvent(ev))
        if (ev.type == HostEvent::Text) typed += ev.ch;
    EXPECT_EQ(typed, "\xE9x");
}

TEST_F(Offscreen, KeysCarryTheirModifiers) {
    const Uint16 mods[] = {KMOD_LCTRL, KMOD_RALT, KMOD_LSHIFT, KMOD_NONE};
    for (Uint16 mod : mods) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F5;
        e.key.keysym.mod = mod;
        push(e);
        ASSERT_TRUE(host->pollEvent(ev)) << mod;
        EXPECT_EQ(ev.key, KeyF1 + 4) << mod;
        EXPECT_EQ(ev.ctrl, mod == KMOD_LCTRL) << mod;
        EXPECT_EQ(ev.alt, mod == KMOD_RALT) << mod;
        EXPECT_EQ(ev.shift, mod == KMOD_LSHIFT) << mod;
    }
}

TEST_F(Offscreen, AnExposedWindowIsDrawnAgain) {
    Surface screen(ScreenWidth, ScreenHeight, 0xFF8000);
    const Rect whole{0, 0, ScreenWidth, ScreenHeight};
    host->present(screen, &whole, 1);
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    SDL_Surface* pixels = SDL_GetWindowSurface(window);
    ASSERT_NE(pixels, nullptr);
    auto shown = [&] { return *static_cast<uint32_t*>(pixels->pixels) & 0xFFFFFF; };
    ASSERT_EQ(shown(), 0xFF8000u);
    SDL_FillRect(pixels, nullptr, 0);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    push(e);
    host->pollEvent(ev);
    EXPECT_EQ(shown(), 0xFF8000u);
}

// The device plays mono 16-bit samples at the rate the host asks for, 22050 a second.
TEST_F(Offscreen, ABeepIsAShortSquareWaveOf880Hz) {
    std::string file = (std::filesystem::temp_directory_path() / "qbx_beep_XXXXXX").string();
    const int fd = mkstemp(file.data());
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // a buffer a millisecond: a busy machine still plays it all in time
    host->beep();
    std::vector<int16_t> tone;
    for (uint32_t start = host->nowMs(); tone.empty() && host->nowMs() - start < 5000;) {
        host->wait(nullptr, 0, host->nowMs() + 20);
        while (host->pollEvent(ev)) {
        }
        tone = toneIn(samplesIn(file));
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::remove(file.c_str());
    ASSERT_FALSE(tone.empty()) << "no beep heard";

    EXPECT_EQ(tone.size(), 22050u * 120 / 1000);  // 120 ms
    // Full level from the first sample to the last, as much above zero as below.
    const int level = std::abs(tone[0]);
    EXPECT_GE(level, 1000);
    EXPECT_LE(level, 8000);
    EXPECT_EQ(std::count_if(tone.begin(), tone.end(), [&](int16_t s) { return std::abs(s) != level; }), 0);
    // The pitch, from the number of half periods heard.
    int halves = 1;
    for (size_t i = 1; i < tone.size(); ++i) halves += (tone[i] > 0) != (tone[i - 1] > 0);
    const double hz = halves / 2.0 / (double(tone.size()) / 22050);
    EXPECT_NEAR(hz, 880, 880 * 0.01);
}

TEST_F(Offscreen, AWindowSmallerThanTheScreenShowsItsMiddle) {
    Surface screen(ScreenWidth, ScreenHeight, 0x0000FF);
    screen.at(160, 120) = 0x00FF00;
    const Rect whole{0, 0, ScreenWidth, ScreenHeight};
    host->present(screen, &whole, 1);
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 320, 240);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    push(e);
    host->pollEvent(ev);
    SDL_Surface* pixels = SDL_GetWindowSurface(window);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->w, 320);
    EXPECT_EQ(*static_cast<uint32_t*>(pixels->pixels) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
