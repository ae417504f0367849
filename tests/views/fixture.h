// The three play views as the play screen lays them out, on the headless
// host with a driven clock, with the program's real pictures, colours and fonts.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless_host.h"
#include "support/headless.h"
#include "support/objects.h"
#include "platform/draw.h"
#include "platform/window.h"

namespace viewtest {

class ViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Takes, translates and dispatches messages until none is waiting.
    void pump();
    // A pixel of a window's client area as the composed screen shows it.
    plat::Color at(plat::Wnd* w, int x, int y);
    // Paint messages each view received since the test started.
    int paints(plat::Wnd* w) const;
    // A repeating timer on the host clock that feeds the elapsed
    // milliseconds to fn, as the shell's timer does in play.
    void startPacing(void (*fn)(uint32_t));
    // Moves the host clock on and delivers what became due.
    void advance(uint32_t ms);
    void mouse(plat::HostEvent::Type type, plat::Wnd* w, int x, int y, uint8_t button = 0, bool shift = false,
               bool ctrl = false);
    void typeChar(char c);

    // Whether the screen holds, at (x, y) of w, the picture's top left
    // w x h with clear pixels in fg and set pixels in bg.
    ::testing::AssertionResult showsPicture(plat::Wnd* w, int x, int y, const plat::Bitmap* bm, int pw, int ph,
                                            plat::Color fg, plat::Color bg);
    // Whether the screen holds text as the font draws it opaque at (x, y): fg
    // on bg; with `within`, only the part of the cell inside it is compared.
    ::testing::AssertionResult showsText(plat::Wnd* w, int x, int y, plat::Font* font, const char* text, plat::Color fg,
                                         plat::Color bg, const plat::Rect* within = nullptr);
    // Whether the screen holds one character drawn transparent on black at
    // (x, y), and for bold again one pixel to the right.
    ::testing::AssertionResult showsLetter(plat::Wnd* w, int x, int y, plat::Font* font, char letter, plat::Color fg,
                                           bool bold);
    // The size of the text's cell in the font.
    plat::Size textSize(plat::Font* font, const char* text);
    // The box around every pixel of colour c inside r (empty when none).
    plat::Rect boundsOf(plat::Wnd* w, const plat::Rect& r, plat::Color c);
    // Whether every pixel of r shows colour c.
    bool allOf(plat::Wnd* w, const plat::Rect& r, plat::Color c);

    qbxtest::HeadlessSession session;
    qbxtest::LiveObjects beforeWindows;  // taken as the test starts, before its windows
    plat::Wnd* mainWnd = nullptr;
    plat::Wnd* tactical = nullptr;
    plat::Wnd* galactic = nullptr;
    plat::Wnd* info = nullptr;
};

constexpr plat::Color Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF,
                      Magenta = 0xFF00FF, Cyan = 0x00FFFF, Yellow = 0xFFFF00, LightGrey = 0xC0C0C0;

}  // namespace viewtest
