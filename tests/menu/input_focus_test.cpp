// Where typed keys go in play: to the window the player clicked last, the
// input line held against the views' taking the focus as the pointer passes.
#include "menu/program.h"
#include "gfx/color.h"
#include "input/input.h"

namespace qbxprogram {
namespace {

using InputFocusTest = ProgramTest;

constexpr plat::Point OverTactical{188, 206};

int InputLinePixels(plat::Color c) {
    plat::composeScreen();
    const plat::Surface& screen = plat::screen();
    const plat::Rect r = plat::windowRect(hWndInput);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += screen.at(x, y) == c;
    return n;
}

TEST_F(InputFocusTest, KeysGoWhereThePlayerClickedLast) {
    struct Case {
        const char* what;
        plat::Point click;
    };
    const Case cases[] = {{"the input line", {300, 4}}, {"the status strip", {500, 13}}, {"the warning line", {100, 13}}};
    EnterPlay();
    for (const Case& c : cases) {
        then([this, c] {
            SentAll();
            Click(c.click);
        });
        // 's' over the views would raise the shields; on the input line it opens a prompt.
        then([this] {
            session.move(OverTactical.x, OverTactical.y);
            Type("s");
        });
        then([this, c] {
            EXPECT_EQ(plat::focusWindow(), hWndInput) << c.what;
            EXPECT_TRUE(SentAll().empty()) << c.what << ": a game key went out";
            Key(plat::KeyEscape);
        });
        // The prompt is over: the views take the focus as the pointer passes again.
        then([this] { session.move(OverTactical.x + 5, OverTactical.y); });
        then([c] { EXPECT_EQ(plat::focusWindow(), hWndTactical) << c.what; });
    }
    // A click on a view takes the keys back at once.
    then([this] { Click(plat::Point{300, 4}); });
    then([this] { Click(OverTactical); });
    then([] { EXPECT_EQ(plat::focusWindow(), hWndTactical); });
    Run();
}

TEST_F(InputFocusTest, EmptyLineShowsAFaintPromptAndACaret) {
    EnterPlay();
    then([this] { Click(plat::Point{300, 4}); });
    then([this] {
        EXPECT_GT(InputLinePixels(ColorTable[LIGHT_GREY]), 100) << "the hint while the line is empty";
        EXPECT_EQ(plat::caretPos().x, 0) << "the caret at the start of the focused line";
        EXPECT_EQ(plat::caretPos().y, 0);
        Type("A");
    });
    then([] { EXPECT_EQ(InputLinePixels(ColorTable[LIGHT_GREY]), 0) << "no hint behind a prompt"; });
    Run();
}

}  // namespace
}  // namespace qbxprogram
