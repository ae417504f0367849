// The trace facility and its window, with the build's switch off and on.
#include <string>
#include <vector>

#include "text/client_fixture.h"
#include "text/screen_text.h"

namespace {

constexpr plat::Color White = 0xFFFFFF, Black = 0x000000;
constexpr int DebugLeft = 520, DebugTop = 231;  // client area on the screen, inside the border
// Points on the screen: one only the debug window covers, one it shares with
// the console (in the terminal) or the info panel (in play).
constexpr int OnlyX = 630, SharedX = 560, PointY = 300;

class Debug : public qbxtext::ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        lh = qbxtext::LineHeight(hfntCourierNew9);
        cw = qbxtext::CharWidth(hfntCourierNew9);
    }
    // The ring as the window paints it, drawn into a white bitmap wide enough for 80 characters.
    plat::Surface Painted() {
        plat::Dc* mem = plat::createMemoryDc(nullptr);
        plat::Bitmap* bm = qbxtext::ColorBitmap(8 + 80 * cw, 8 + 10 * lh);
        plat::selectBitmap(mem, bm);
        plat::fillRect(mem, {0, 0, bm->surface.width, bm->surface.height}, plat::stockBrush(plat::Stock::WhiteBrush));
        RedrawDebug(mem);
        plat::Surface copy = *plat::dcSurface(mem);
        plat::deleteDc(mem);
        plat::deleteBitmap(bm);
        return copy;
    }
    // The last lines of the ring, oldest first, each padded to 60 columns.
    bool Newest(const std::vector<std::string>& lines) {
        plat::Surface s = Painted();
        for (size_t i = 0; i < lines.size(); ++i) {
            int row = 10 - int(lines.size()) + int(i);
            if (!qbxtext::ShowsLine(s, hfntCourierNew9, 4, 4 + row * lh, lines[i], 60, Black, White)) return false;
        }
        return true;
    }
    bool Contains(const std::string& line) {
        plat::Surface s = Painted();
        for (int row = 0; row < 10; ++row)
            if (qbxtext::ShowsLine(s, hfntCourierNew9, 4, 4 + row * lh, line, 60, Black, White)) return true;
        return false;
    }
    // A new window with an empty ring, placed as start-up places it.
    void FreshWindow() {
        plat::destroyWindow(hWndDebug);
        hWndDebug = plat::createWindow("QuillbexDebugClass", "Debugging Messages",
                                       plat::StyleChild | plat::StyleClipSiblings | plat::StyleBorder, 519, 230, 320,
                                       330, hWndMain, nullptr, plat::programModule());
        plat::showWindow(hWndDebug, plat::Show::ShowNoActivate);
        plat::lowerWindow(hWndDebug);
    }
    bool Empty() { return qbxtext::CountNot(Painted(), {0, 0, 8 + 80 * cw, 8 + 10 * lh}, White) == 0; }

    int lh = 0, cw = 0;
};

TEST_F(Debug, SwitchedOffNothingIsKeptAndTheWindowStaysHidden) {
    if (UseDebug) GTEST_SKIP() << "built with the debug window";
    DebugMessage("in %s:  %d", "Somewhere", 3);
    EXPECT_TRUE(Empty());
    EXPECT_FALSE(plat::isVisible(hWndDebug));
    Play();
    EXPECT_FALSE(plat::isVisible(hWndDebug));
}

class DebugOn : public Debug {
protected:
    void SetUp() override {
        if (!UseDebug) GTEST_SKIP() << "built without the debug window";
        Debug::SetUp();
    }
};

TEST_F(DebugOn, WindowShowsAtTheBottomOfTheOrder) {
    EXPECT_TRUE(plat::isVisible(hWndDebug));
    EXPECT_EQ(plat::windowAt(SharedX, PointY), hWndConsole);
    EXPECT_EQ(plat::windowAt(OnlyX, PointY), hWndDebug);
}

TEST_F(DebugOn, PaintShowsBlankRowsThenTheLinesFromTheCorner) {
    FreshWindow();
    plat::raiseWindow(hWndDebug);  // over the console, to be seen whole
    DebugMessage("first %d", 1);
    DebugMessage("second %s", "two");
    DebugMessage("third");
    EXPECT_TRUE(Newest({"", "", "", "", "", "", "", "first 1", "second two", "third"}));
    plat::updateWindow(hWndDebug);
    // On the screen: white, with the lines from 4 pixels in at the top left corner.
    plat::Surface s = Screen();
    EXPECT_EQ(qbxtext::Mismatches(s, DebugLeft + 4, DebugTop + 4 + 7 * lh,
                                  qbxtext::Rendered(hfntCourierNew9, "first 1", Black, White)),
              0);
    EXPECT_EQ(qbxtext::CountNot(s, {DebugLeft, DebugTop, 640, DebugTop + 4 + 7 * lh}, White), 0);
}

TEST_F(DebugOn, LongLinesKeepSixtyCharacters) {
    std::string line;
    for (int i = 0; i < 100; ++i) line += char('A' + i % 26);
    DebugMessage("%s", line.c_str());
    std::string huge(400, 'x');
    DebugMessage("%s", huge.c_str());
    EXPECT_TRUE(Newest({line.substr(0, 60), huge.substr(0, 60)}));
    EXPECT_EQ(qbxtext::CountNot(Painted(), {4 + 60 * cw, 4 + 8 * lh, 8 + 80 * cw, 4 + 10 * lh}, White), 0)
        << "ink beyond the sixtieth column";
}

TEST_F(DebugOn, EleventhLinePushesOutTheFirst) {
    for (int i = 1; i <= 11; ++i) DebugMessage("line %d", i);
    EXPECT_TRUE(Newest({"line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9", "line 10",
                        "line 11"}));
}

TEST_F(DebugOn, LinesWhileTheRightButtonIsHeldAreLost) {
    DebugMessage("before");
    Press(OnlyX, PointY, 1);
    DebugMessage("while held");
    Release(OnlyX, PointY, 1);
    DebugMessage("after");
    EXPECT_TRUE(Contains("before"));
    EXPECT_FALSE(Contains("while held"));
    EXPECT_TRUE(Newest({"after"}));
}

TEST_F(DebugOn, ReleasingTheButtonElsewhereEndsThePause) {
    Press(OnlyX, PointY, 1);
    Move(100, 100);
    Release(100, 100, 1);
    DebugMessage("kept");
    EXPECT_TRUE(Newest({"kept"}));
}

TEST_F(DebugOn, LeftClicksRaiseAndLower) {
    Click(OnlyX, PointY);
    EXPECT_EQ(plat::windowAt(SharedX, PointY), hWndDebug);
    Click(SharedX, PointY);
    EXPECT_EQ(plat::windowAt(SharedX, PointY), hWndConsole);
    Play();
    Click(OnlyX, PointY);
    EXPECT_EQ(plat::windowAt(SharedX, PointY), hWndDebug);
    Click(SharedX, PointY);
    EXPECT_EQ(plat::windowAt(SharedX, PointY), hWndInfo);
}

// Lowering the window repaints the window the state shows beneath it.
TEST_F(DebugOn, LoweringRepaintsTheConsoleOrTheInfoPanel) {
    struct Case {
        bool play;
        plat::Wnd** beneath;
    };
    for (const Case& c : {Case{false, &hWndConsole}, Case{true, &hWndInfo}}) {
        SCOPED_TRACE(c.play ? "play" : "terminal");
        if (c.play) Play();
        Click(OnlyX, PointY);
        ASSERT_EQ(plat::windowAt(SharedX, PointY), hWndDebug);
        // Red straight into the window beneath, as stale pixels only a repaint covers.
        plat::Dc* dc = plat::getDc(*c.beneath);
        plat::Brush red{false, 0xFF0000};
        plat::fillRect(dc, {100, 50, 120, 70}, &red);
        plat::releaseDc(*c.beneath, dc);
        const plat::Point corner = plat::clientToScreen(*c.beneath, {100, 50});
        const plat::Rect smear{corner.x, corner.y, corner.x + 20, corner.y + 20};
        ASSERT_EQ(qbxtext::CountNot(Screen(), smear, 0xFF0000), 0);
        Click(SharedX, PointY);
        EXPECT_EQ(plat::windowAt(SharedX, PointY), *c.beneath);
        EXPECT_EQ(qbxtext::CountNot(Screen(), smear, 0xFF0000), 400);
    }
}

TEST_F(DebugOn, MessageSortingIsTraced) {
    me.slot = 5;
    const uint8_t self[] = {10, 'F', '3', ' ', '-', '>', 'F', '5', ' ', ' ', 'x'};
    InsertMessage(self);
    EXPECT_TRUE(Newest({"parse ring: ship label=5", "parse ring: msg[6-8]=F5 , ring=2"}));
    SwitchMessMode(3);
    EXPECT_TRUE(Newest({"in SwitchMessMode:  invalide newMode=3"}));
}

TEST_F(DebugOn, HelpPageIsTraced) {
    Play();
    ToggleMessHelpMode();
    Pump();
    EXPECT_TRUE(Newest({"draw help: count=17"}));
}

}  // namespace
