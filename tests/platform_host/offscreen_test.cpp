// The SDL host where there is no X display (SDL's offscreen driver): a thread
// watches the ports, and input already waiting is handed out without a wait,
// typed text in Latin-1.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "hosts/sdl_host.h"

using namespace plat;

namespace {

TEST(SdlHostWithoutX, AReadablePortEndsTheWaitAndWaitingInputComesAtOnceInLatin1) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    std::unique_ptr<SdlHost> host = SdlHost::create(1, error);
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(host) << error;
    int port[2];
    ASSERT_EQ(pipe(port), 0);

    // The window's own first events out of the way.
    HostEvent ev;
    for (int i = 0; i < 10; ++i) {
        while (host->pollEvent(ev)) {
        }
        host->wait(nullptr, 0, host->nowMs() + 10);
    }
    uint32_t start = host->nowMs();
    host->wait(&port[0], 1, start + 100);
    EXPECT_GE(host->nowMs() - start, 90u);  // nothing to read: the deadline ends it
    ASSERT_EQ(write(port[1], "x", 1), 1);
    start = host->nowMs();
    host->wait(&port[0], 1, start + 10000);
    EXPECT_LT(host->nowMs() - start, 5000u);

    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 30;
        e.button.y = 40;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    ASSERT_TRUE(host->pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::MouseDown);
    ASSERT_TRUE(host->pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::MouseUp);
    EXPECT_EQ(ev.x, 30);
    EXPECT_FALSE(host->pollEvent(ev));

    // Typed text keeps its Latin-1 characters and drops the others.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9\xD1\x91\xE2\x82\xACx");  // e acute, Cyrillic yo, euro sign, x
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    std::string typed;
    while (host->pollEvent(ev))
        if (ev.type == HostEvent::Text) typed += ev.ch;
    EXPECT_EQ(typed, "\xE9x");
    close(port[0]);
    close(port[1]);
}

}  // namespace
