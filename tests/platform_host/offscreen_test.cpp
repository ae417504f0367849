// The SDL host where there is no X display (SDL's offscreen driver): a thread
// watches the ports and wakes the wait; input already waiting is handed out
// without a wait, typed text in Latin-1, keys as the program's codes with
// their modifiers, the mouse in screen pixels at any scale; the screen is
// centred in the window at the largest scale that fits and drawn again when
// exposed; a beep is heard through SDL's disk audio driver, which writes the
// samples played to a file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
    // The window at a new size, as a user's resize leaves it.
    SDL_Surface* resize(int width, int height) {
        SDL_Window* window = SDL_GetWindowFromID(1);
        if (!window) return nullptr;
        SDL_SetWindowSize(window, width, height);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        push(e);
        while (host->pollEvent(ev)) {
        }
        return SDL_GetWindowSurface(window);
    }
};

std::vector<int16_t> samplesIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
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
    // e acute, Cyrillic yo, euro sign, then the ends of printable ASCII and two control characters
    std::strcpy(text.text.text, "\xC3\xA9\xD1\x91\xE2\x82\xAC x~\x7F\t");
    push(text);
    std::string typed;
    while (host->pollEvent(ev))
        if (ev.type == HostEvent::Text) typed += ev.ch;
    EXPECT_EQ(typed, "\xE9 x~");
}

// The thread that watches the lines wakes the wait once for each wait that
// finds a line readable, follows the lines each wait names, and sleeps
// while a line it woke the wait for is not yet read.
TEST_F(Offscreen, EachWaitIsWokenByTheLinesItNames) {
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    auto waitOn = [&](int fd, uint32_t limit) {
        const uint32_t start = host->nowMs();
        host->wait(&fd, 1, start + limit);
        return host->nowMs() - start;
    };
    char c = 0;
    ASSERT_EQ(write(a[1], "x", 1), 1);
    EXPECT_LT(waitOn(a[0], 5000), 2500u);
    SDL_Delay(50);
    EXPECT_LT(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 5) << "woken again and again";
    ASSERT_EQ(read(a[0], &c, 1), 1);

    ASSERT_EQ(write(a[1], "y", 1), 1);
    EXPECT_LT(waitOn(a[0], 5000), 2500u) << "the same line a second time";
    ASSERT_EQ(read(a[0], &c, 1), 1);

    EXPECT_GE(waitOn(a[0], 100), 90u);  // nothing to read: the watcher is left polling a
    ASSERT_EQ(write(b[1], "z", 1), 1);
    EXPECT_LT(waitOn(b[0], 5000), 2500u) << "another line";
    for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}

// A deadline that has come, or passed, ends the wait at once though nothing else is due.
TEST_F(Offscreen, AWaitForADeadlineAlreadyDueReturnsAtOnce) {
    // Should the wait not end by itself, this event ends it.
    auto wake = [](Uint32, void*) -> Uint32 {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
        return 3000;
    };
    SDL_TimerID rescue = SDL_AddTimer(3000, wake, nullptr);
    ASSERT_NE(rescue, 0) << SDL_GetError();
    for (uint32_t ago : {0u, 5u}) {
        const uint32_t start = host->nowMs();
        host->wait(nullptr, 0, start - ago);
        EXPECT_LT(host->nowMs() - start, 1000u) << ago;
    }
    SDL_RemoveTimer(rescue);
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

// The ends of the letter, digit and function key ranges, the second key of
// each pair, and a key the program has no code for.
TEST_F(Offscreen, KeysReachTheProgramAsItsOwnCodes) {
    const struct {
        SDL_Keycode sym;
        uint16_t key;
    } cases[] = {
        {SDLK_a, 'A'},          {SDLK_z, 'Z'},          {SDLK_0, '0'},
        {SDLK_9, '9'},          {SDLK_F1, KeyF1},       {SDLK_F12, KeyF1 + 11},
        {SDLK_RETURN, KeyReturn}, {SDLK_KP_ENTER, KeyReturn}, {SDLK_RSHIFT, KeyShift},
        {SDLK_RCTRL, KeyControl}, {SDLK_RALT, KeyAlt},  {SDLK_PAGEDOWN, KeyPageDown},
        {SDLK_LEFT, KeyLeft},   {SDLK_F13, 0},
    };
    for (const auto& c : cases) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = c.sym;
            push(e);
        }
        std::vector<HostEvent> got;
        while (host->pollEvent(ev)) got.push_back(ev);
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        if (!c.key) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, HostEvent::KeyDown);
        EXPECT_EQ(got[1].type, HostEvent::KeyUp);
        EXPECT_EQ(got[0].key, c.key);
        EXPECT_EQ(got[1].key, c.key);
    }
}

// A window wide enough for scale 3 but only tall enough for 2: the screen at
// scale 2, centred, its corner at (340, 10). The pointer's place, the three
// buttons, the wheel either way round and the letterbox left of the screen.
TEST_F(Offscreen, TheMouseInAWindowAtScaleTwo) {
    ASSERT_NE(resize(3 * ScreenWidth + 40, 2 * ScreenHeight + 20), nullptr);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 340 + 2 * 100 + 1;
    move.motion.y = 10 + 2 * 50;
    push(move);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    push(wheel);
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(wheel);
    wheel.wheel.y = 0;  // sideways only
    wheel.wheel.x = 1;
    push(wheel);
    // Each button on its own row, so that one taken for another shows.
    int row = 0;
    for (Uint8 button : {SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_LEFT}) {
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = button;
        down.button.x = 340 - 1;
        down.button.y = 10 + 2 * row++;
        push(down);
    }

    struct Seen {
        HostEvent::Type type;
        int x, y, button, wheel;
    };
    std::vector<Seen> seen;
    while (host->pollEvent(ev)) seen.push_back({ev.type, ev.x, ev.y, ev.button, ev.wheel});
    const std::vector<Seen> want = {
        {HostEvent::MouseMove, 100, 50, 0, 0},
        {HostEvent::Wheel, 100, 50, 0, 1},
        {HostEvent::Wheel, 100, 50, 0, -2},
        {HostEvent::MouseDown, -1, 0, 1, 0},
        {HostEvent::MouseDown, -1, 1, 2, 0},
        {HostEvent::MouseDown, -1, 3, 0, 0},
    };
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].type, want[i].type);
        EXPECT_EQ(seen[i].x, want[i].x);
        EXPECT_EQ(seen[i].y, want[i].y);
        EXPECT_EQ(seen[i].button, want[i].button);
        EXPECT_EQ(seen[i].wheel, want[i].wheel);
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
constexpr size_t BeepSamples = 22050 * 120 / 1000;  // 120 ms

struct Beeping : Offscreen {
    // What the sound device played for beeps asked for one right after another.
    std::vector<int16_t> heard(int beeps) {
        std::string file = (std::filesystem::temp_directory_path() / "qbx_beep_XXXXXX").string();
        const int fd = mkstemp(file.data());
        if (fd < 0) return {};
        close(fd);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        // A buffer every 5 ms: a busy machine still plays a beep whole before the host closes the device.
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        for (int i = 0; i < beeps; ++i) host->beep();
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
        return tone;
    }
};

TEST_F(Beeping, ABeepIsAShortSquareWaveOf880Hz) {
    const std::vector<int16_t> tone = heard(1);
    ASSERT_FALSE(tone.empty()) << "no beep heard";

    EXPECT_EQ(tone.size(), BeepSamples);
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

// Each beep starts the sound again: held down past the end of a line, a key
// beeps while it repeats and no longer.
TEST_F(Beeping, BeepsInQuickSuccessionDoNotPileUp) {
    const std::vector<int16_t> tone = heard(3);
    ASSERT_FALSE(tone.empty()) << "no beep heard";
    EXPECT_GE(tone.size(), BeepSamples);
    EXPECT_LT(tone.size(), 2 * BeepSamples);
}

uint32_t pixelAt(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint32_t*>(s->pixels)[y * s->pitch / 4 + x] & 0xFFFFFF;
}

TEST_F(Offscreen, TheScreenSitsInTheMiddleOfTheWindowAtTheLargestScaleThatFits) {
    Surface screen(ScreenWidth, ScreenHeight, 0x0000FF);
    screen.at(0, 0) = 0xFF0000;
    screen.at(160, 120) = 0x00FF00;
    const Rect whole{0, 0, ScreenWidth, ScreenHeight};
    host->present(screen, &whole, 1);

    // Smaller than the screen: its middle, at scale 1.
    SDL_Surface* pixels = resize(320, 240);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->w, 320);
    EXPECT_EQ(pixelAt(pixels, 0, 0), 0x00FF00u);

    // Wide enough for scale 3 but only tall enough for 2: scale 2, centred,
    // its corner at (340, 10) and black around it.
    pixels = resize(3 * ScreenWidth + 40, 2 * ScreenHeight + 20);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->w, 3 * ScreenWidth + 40);
    const struct {
        int x, y;
        uint32_t color;
    } seen[] = {
        {339, 10, 0x000000}, {340, 9, 0x000000}, {340, 10, 0xFF0000}, {341, 11, 0xFF0000}, {342, 10, 0x0000FF},
        {340 + 2 * 160, 10 + 2 * 120, 0x00FF00}, {340 + 2 * ScreenWidth, 10, 0x000000},
        {340 + 2 * ScreenWidth - 1, 10 + 2 * ScreenHeight - 1, 0x0000FF}, {340, 10 + 2 * ScreenHeight, 0x000000},
    };
    for (const auto& p : seen) EXPECT_EQ(pixelAt(pixels, p.x, p.y), p.color) << p.x << "," << p.y;
}

}  // namespace
