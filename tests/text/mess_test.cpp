// The message window in the play layout: message sorting into the rings,
// the history and the three panes, the player list, the help pages, the
// modes, and raising and lowering by click, read back from the screen.
#include <string>
#include <vector>

#include "text/client_fixture.h"
#include "text/screen_text.h"

namespace {

using qbxtext::MessLeft;
using qbxtext::MessTop;

constexpr plat::Color White = 0xFFFFFF, Black = 0x000000;
// With ten-pixel lines, 45 history rows and a half-line margin take 455 of these pixels, so the
// top row starts at y 7.
constexpr int H = 462;  // client height of the message window

// Builds the length-prefixed form that InsertMessage, ParseMessage and InsertPlayer take. The
// length must fit in one byte, so text may hold at most 255 characters; the longest here has 200.
std::vector<uint8_t> Pstr(const std::string& text) {
    std::vector<uint8_t> out{uint8_t(text.size())};
    for (char c : text) out.push_back(uint8_t(c));
    return out;
}

class Mess : public qbxtext::ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        Play();
        font = qbxtext::SixByTen();
        lh = qbxtext::LineHeight(font);
        cw = qbxtext::CharWidth(font);
        ASSERT_EQ(lh, 10);
        ASSERT_EQ(cw, 6);
        me.slot = 5;
        GalaPlayerTable[5].race = 0;
    }
    void Insert(const std::string& text) { InsertMessage(Pstr(text).data()); }
    // Brings the whole window to the front, with a click on its strip below the
    // tactical view unless the last request already did.
    void Raise() {
        Pump();
        if (plat::windowAt(200, 200) != hWndMess) Click(200, 420);
        ASSERT_EQ(plat::windowAt(200, 200), hWndMess);
    }
    // Row text at a y of the window's client area, one character in from the left.
    bool RowShows(int y, const std::string& text) {
        return qbxtext::ShowsLine(Screen(), font, MessLeft + cw, MessTop + y, text, 80, White, Black);
    }
    // Paints red straight into the window, as stale pixels a repaint would cover.
    void Smear(const plat::Rect& r) {
        Pump();
        plat::Dc* dc = plat::getDc(hWndMess);
        plat::Brush red{false, 0xFF0000};
        plat::fillRect(dc, r, &red);
        plat::releaseDc(hWndMess, dc);
    }
    int RedIn(const plat::Rect& r) {
        plat::Surface s = Screen();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += s.at(MessLeft + x, MessTop + y) == 0xFF0000;
        return n;
    }
    bool RowBlack(int y) {
        return qbxtext::CountNot(Screen(), {MessLeft + cw, MessTop + y, MessLeft + 81 * cw, MessTop + y + lh}, Black) ==
               0;
    }
    int HistoryRowY(int row) { return H - 45 * lh - lh / 2 + row * lh; }
    int PaneRowY(int pane, int row) { return H - 30 * lh - lh / 2 + pane * 10 * lh + row * lh; }
    int PlayerRowY(int slot) { return lh / 2 + 2 * lh + slot * lh; }
    void HideStrips() {
        for (plat::Wnd* w : {hWndInput, hWndWarning, hWndMisc}) plat::showWindow(w, plat::Show::Hide);
        Pump();
    }

    plat::Font* font = nullptr;
    int lh = 0, cw = 0;
};

// The addressee is the three characters at 5..7, just after the arrow. Category 2 is the player's
// own slot, 1 the player's race and 0 everything else, including text that doesn't parse.
TEST_F(Mess, CategoriesFollowTheAddressee) {
    struct Case {
        int16_t slot, race;
        const char* text;
        int16_t category;
    };
    // Slots from 10 up are written as letters, so B is slot 11. A two-character addressee needs
    // its trailing blank: "F3 ->F5 " has 8 characters and matches, while "F3 ->F5" has 7 and falls
    // back to 0.
    const Case cases[] = {
        {5, 0, "F3 ->ALL hello", 0},
        {5, 0, "F3 ->FED hello", 1},
        {5, 0, "F3 ->F5  hello", 2},
        {5, 0, "F3 ->F7  hello", 0},
        {5, 0, "F3 ->ROM hello", 0},
        {5, 1, "F3 ->ROM hello", 1},
        {5, 2, "K3 ->KLI hello", 1},
        {5, 3, "O3 ->ORI hello", 1},
        {11, 1, "R2 ->RB  hello", 2},
        {11, 1, "R2 ->Rb  hello", 0},  // a lower-case letter never matches
        {11, 1, "R2 ->RC  hello", 0},
        {5, 0, "GOD->ALL news", 0},
        {5, 0, "hello there, all", 0},  // no arrow at 3..4
        {5, 0, "F3 ->F5", 0},           // shorter than 8
        {5, 0, "F3 ->F5 ", 2},
        {5, 0, "F3 ->F?  x", 0},
    };
    for (const Case& c : cases) {
        // The same text changes category with the reader, so both the slot and that slot's race
        // are set before each parse: ->ROM gives 1 for race 1 but 0 for race 0.
        me.slot = c.slot;
        GalaPlayerTable[c.slot].race = c.race;
        EXPECT_EQ(ParseMessage(Pstr(c.text).data()), c.category) << c.text;
    }
}

// Each line goes into the full history as well as into the pane of its category, so switching the
// short mode off brings all four back in the order they came.
TEST_F(Mess, ShortModePanesHoldTheirCategories) {
    Insert("F3 ->ALL general one");
    Insert("F3 ->FED team one");
    Insert("F3 ->F5  self one");
    Insert("F3 ->F7  general two");
    ToggleMessShortMode();
    Raise();
    // The newest line of each pane is its last row, blank rows above it.
    EXPECT_TRUE(RowShows(PaneRowY(0, 9), "F3 ->F7  general two"));
    EXPECT_TRUE(RowShows(PaneRowY(0, 8), "F3 ->ALL general one"));
    EXPECT_TRUE(RowShows(PaneRowY(1, 9), "F3 ->FED team one"));
    EXPECT_TRUE(RowShows(PaneRowY(2, 9), "F3 ->F5  self one"));
    for (int row = 0; row < 9; ++row) EXPECT_TRUE(RowShows(PaneRowY(1, row), "")) << row;
    // The last line ends half a line above the bottom edge.
    EXPECT_EQ(PaneRowY(2, 9) + lh, H - lh / 2);
    ToggleMessShortMode();
    Pump();
    // Four lines fill history rows 41 to 44, the first at 41 and the last at 44, whatever their
    // categories.
    EXPECT_TRUE(RowShows(HistoryRowY(44), "F3 ->F7  general two"));
    EXPECT_TRUE(RowShows(HistoryRowY(41), "F3 ->ALL general one"));
}

TEST_F(Mess, HistoryWrapsAfterItsRows) {
    for (int i = 1; i <= 46; ++i) Insert("message number " + std::to_string(i));
    // Most of the history lies under the tactical view, so the window must come to the front
    // before the rows can be compared.
    Raise();
    // Row 0 lies under the strips; rows 1..44 show messages 3..46, so the first is gone.
    for (int row = 1; row < 45; ++row)
        EXPECT_TRUE(RowShows(HistoryRowY(row), "message number " + std::to_string(row + 2))) << row;
}

// Row 44 is at y 447, below the tactical view, so no Raise is needed. All three ways of adding a
// line end in the same history, and each new one pushes the older ones up a row.
TEST_F(Mess, NewestLinesShowBelowTheTacticalView) {
    Insert("F3 ->ALL seen at once");
    Pump();
    EXPECT_TRUE(RowShows(HistoryRowY(44), "F3 ->ALL seen at once"));
    InsertMessageCstr("a feedback line");
    Pump();
    EXPECT_TRUE(RowShows(HistoryRowY(44), "a feedback line"));
    EXPECT_TRUE(RowShows(HistoryRowY(43), "F3 ->ALL seen at once"));
    PrintMessage("%s rate %d", "Quillbex ->", 7);
    Pump();
    EXPECT_TRUE(RowShows(HistoryRowY(44), "Quillbex -> rate 7"));
}

TEST_F(Mess, LinesAreCutAtEightyCharacters) {
    // The letters keep changing, so a line that is shifted or cut at the wrong place can't match.
    // 200 characters are far beyond the row but still fit the length byte.
    std::string text = "F3 ->ALL ";
    while (text.size() < 200) text += char('a' + text.size() % 26);
    Insert(text);
    InsertMessageCstr(text.c_str());
    Pump();
    EXPECT_TRUE(RowShows(HistoryRowY(44), text.substr(0, 80)));
    EXPECT_TRUE(RowShows(HistoryRowY(43), text.substr(0, 80)));
    // Right of the 80 columns only black up to the frame.
    plat::Surface s = Screen();
    // The text ends at x 486 and the window is 492 wide. Pixel 491 belongs to the frame, so the
    // check stops before it.
    EXPECT_EQ(qbxtext::CountNot(s, {MessLeft + 81 * cw, MessTop + HistoryRowY(43), MessLeft + 82 * cw - 1,
                                    MessTop + HistoryRowY(45)},
                                Black),
              0);
}

TEST_F(Mess, PlayerListRowsAndRemoval) {
    HideStrips();
    SwitchMessMode(1);
    Raise();
    EXPECT_TRUE(qbxtext::ShowsLine(
        Screen(), font, MessLeft + cw, MessTop + lh / 2,
        "# Ship   Rank          Name        Kills  Win   Loss  Rat   Off   Def DI", 71, White, Black));
    InsertPlayer(0, Pstr("F0 CA Captain  alpha").data());
    InsertPlayer(3, Pstr("R3 DD Ensign   beta").data());
    InsertPlayer(20, Pstr("K20 row twenty").data());
    // Rows out of the table change nothing, even with a whole line to store.
    const std::string whole(80, 'x');
    InsertPlayer(21, Pstr(whole).data());
    InsertPlayer(-1, Pstr(whole).data());
    Pump();
    EXPECT_TRUE(RowShows(PlayerRowY(0), "F0 CA Captain  alpha"));
    EXPECT_TRUE(RowShows(PlayerRowY(3), "R3 DD Ensign   beta"));
    EXPECT_TRUE(RowShows(PlayerRowY(20), "K20 row twenty"));
    EXPECT_TRUE(RowBlack(PlayerRowY(21)));
    RemovePlayer(3);
    RemovePlayer(30);
    Pump();
    EXPECT_TRUE(RowShows(PlayerRowY(3), ""));
    EXPECT_TRUE(RowShows(PlayerRowY(0), "F0 CA Captain  alpha"));
    // A shorter line replaces a longer one whole.
    InsertPlayer(0, Pstr("F0 SC").data());
    Pump();
    EXPECT_TRUE(RowShows(PlayerRowY(0), "F0 SC"));
}

TEST_F(Mess, PlayerLinesAreCutAtEighty) {
    SwitchMessMode(1);
    Raise();
    std::string line(120, 'p');
    // Marks the 80th character, the last one kept, so a cut one column too early shows.
    line[79] = 'E';
    InsertPlayer(4, Pstr(line).data());
    Pump();
    EXPECT_TRUE(RowShows(PlayerRowY(4), line.substr(0, 80)));
}

// A repaint would draw the row over the smear; none comes while the other mode shows.
TEST_F(Mess, MessagesWhileThePlayerListShowsWaitForTheSwitchBack) {
    SwitchMessMode(1);
    InsertPlayer(2, Pstr("a player").data());
    // Raising repaints the window, so it has to come before the smear; row 2, at y 45, is also out
    // of sight until then.
    Raise();
    plat::Rect row{cw, PlayerRowY(2), 20 * cw, PlayerRowY(2) + lh};
    Smear(row);
    Insert("F3 ->ALL stored quietly");
    Pump();
    EXPECT_GT(RedIn(row), 0);
    // Mode 0 is the message history. The switch back repaints, and the line stored meanwhile
    // appears.
    EXPECT_EQ(ToggleMessMode(), 0);
    Pump();
    EXPECT_TRUE(RowShows(HistoryRowY(44), "F3 ->ALL stored quietly"));
}

TEST_F(Mess, MessagesWhileTheHelpShowsWaitForItToClose) {
    ToggleMessHelpMode();
    Raise();
    // Seventeen rows above the half-line margin put this at 462 - 170 - 5 = 287.
    const int top = H - 17 * lh - lh / 2;  // the help page's first row
    plat::Rect row{cw, top, 20 * cw, top + lh};
    Smear(row);
    Insert("F3 ->ALL behind the help");
    Pump();
    EXPECT_GT(RedIn(row), 0);
    ToggleMessHelpMode();
    Pump();
    EXPECT_TRUE(RowShows(HistoryRowY(44), "F3 ->ALL behind the help"));
}

// The reverse case: a player row stored while the history shows must not cause a repaint.
TEST_F(Mess, PlayerRowsWhileMessagesShowWaitToo) {
    Insert("F3 ->ALL a message");
    Pump();
    plat::Rect row{cw, HistoryRowY(44), 20 * cw, HistoryRowY(44) + lh};
    Smear(row);
    InsertPlayer(2, Pstr("hidden row").data());
    Pump();
    EXPECT_GT(RedIn(row), 0);
    // This line does repaint, and the red going away proves that the smear lay where a paint would
    // have covered it.
    InsertMessageCstr("repaints");
    Pump();
    EXPECT_EQ(RedIn(row), 0);
    SwitchMessMode(1);
    Raise();
    EXPECT_TRUE(RowShows(PlayerRowY(2), "hidden row"));
}

// Mode 2 is the help. Toggling from it goes to the player list, 1, and from there to the history,
// 0.
TEST_F(Mess, ToggleModeReturnsTheNewModeAndLeavesHelp) {
    SwitchMessMode(2);
    EXPECT_EQ(ToggleMessMode(), 1);
    EXPECT_EQ(GetMessMode(), 1);
    Raise();
    // No player was inserted, so the list is blank, and the last help line at y 447 must be gone
    // too.
    EXPECT_TRUE(RowBlack(PlayerRowY(0)));
    EXPECT_FALSE(RowShows(H - 17 * lh - lh / 2 + 16 * lh, "                        D detonate own"));
    EXPECT_EQ(ToggleMessMode(), 0);
    EXPECT_EQ(GetMessMode(), 0);
}

TEST_F(Mess, LongHelpPageWhole) {
    const std::vector<std::string> page = {
        "  Set Speed        Directional               Transporter                        ",
        " 0   full stop    k  set course               z beam up                         ",
        " 1   warp 1       l  lock on planet/player    x beam down                       ",
        " 2   warp 2       o  orbit planet                                               ",
        " 3   warp 3                                Other                                ",
        " 4   warp 4       Shield                   c cloaking                           ",
        " 5   warp 5       s shield toggle          r refit                              ",
        " 6   warp 6       u  shield toggle         T tractor                            ",
        " 7   warp 7       [ shield down            y pressor                            ",
        " 8   warp 8                                                                     ",
        " 9   warp 9        Weapon                                                       ",
        " )   warp 10      t  launch torp                                                ",
        " !   warp 11      f  launch plasma torp                                         ",
        " @   warp 12      p  fire phaser                                                ",
        " #   maximum warp / 2   b bomb planet                                           ",
        " %   maximum warp       d detonate enemy                                        ",
        "                        D detonate own                                          ",
    };
    // Thirty lines fill rows 15 to 44, so row 20, at y 207 and above the page's top at 287, holds
    // text before the help opens.
    for (int i = 0; i < 30; ++i) Insert("F3 ->ALL under the help");
    ToggleMessHelpMode();
    Raise();
    for (size_t i = 0; i < page.size(); ++i)
        EXPECT_TRUE(RowShows(H - 17 * lh - lh / 2 + int(i) * lh, page[i])) << i;
    // The erase before the page took the history above it away.
    EXPECT_TRUE(RowBlack(HistoryRowY(20)));
    ToggleMessHelpMode();
    Pump();
    EXPECT_TRUE(RowShows(HistoryRowY(44), "F3 ->ALL under the help"));
}

TEST_F(Mess, ShortHelpPageBelowTheTacticalView) {
    const std::vector<std::string> page = {
        " Q quit        | # max warp    | s,u shield    | f plasma      | c cloak        ",
        " 1 warp 1-9    | % half max    | = full update | b bomb        | r refit        ",
        " ) warp 10     |               | [ shield up   | d detonate    | T tractor      ",
        " ! warp 11     | k set course  | ] shield down | D detonate    | y pressor      ",
        " @ warp 12     | l lock        | t torp        | z beam up     | R repair       ",
        " 0 stop        | o orbit       | p phaser      | x beam down   | E emergency    ",
    };
    // The short mode selects the six-line page. It starts at 462 - 60 - 5 = 397, low enough to be
    // read without raising the window.
    ToggleMessShortMode();
    SwitchMessMode(2);
    Pump();
    for (size_t i = 0; i < page.size(); ++i)
        EXPECT_TRUE(RowShows(H - 6 * lh - lh / 2 + int(i) * lh, page[i])) << i;
    SwitchMessMode(0);
    Pump();
    // Back in the three panes, y 397 is row 4 of pane 2, which is blank because nothing was
    // inserted.
    EXPECT_TRUE(RowBlack(H - 6 * lh - lh / 2));
}

// Old pixels in the column right of the text, which only an erase clears.
TEST_F(Mess, InvalidSwitchStillErasesAndRepaints) {
    // x 487 to 489 lies between the end of the text at 486 and the frame at 491, where drawing a
    // row never reaches.
    plat::Rect column{81 * cw + 1, 400, 81 * cw + 4, 440};
    Smear(column);
    // Without red on the screen now, the zero count after the switch would prove nothing.
    ASSERT_GT(RedIn(column), 0);
    SwitchMessMode(3);
    Pump();
    EXPECT_EQ(RedIn(column), 0);
    EXPECT_EQ(GetMessMode(), 0);
}

// The red beside the text survives while the new row appears, so the paint happened but without an
// erase.
TEST_F(Mess, NewLinesPaintWithoutErasing) {
    plat::Rect column{81 * cw + 1, 400, 81 * cw + 4, 440};
    Smear(column);
    Insert("F3 ->ALL x");
    Pump();
    EXPECT_GT(RedIn(column), 0);
    EXPECT_TRUE(RowShows(HistoryRowY(44), "F3 ->ALL x"));
}

// The click points pick the window: (200, 420) is the strip left free in play, (200, 200) is over
// the tactical view and (450, 200) over the galactic map.
TEST_F(Mess, ClickRaisesAndLowers) {
    Insert("F3 ->ALL raised");
    Click(200, 420);
    EXPECT_EQ(plat::windowAt(200, 200), hWndMess);
    EXPECT_EQ(plat::windowAt(450, 200), hWndMess);  // over the galactic map too
    Click(200, 200);
    EXPECT_EQ(plat::windowAt(200, 200), hWndTactical);
    EXPECT_EQ(plat::windowAt(450, 200), hWndGalactic);
    EXPECT_EQ(plat::windowAt(200, 420), hWndMess);
}

// The player list and the long help page reach above the strip below the views:
// asking for either shows the whole window, and going back to the messages (or a
// click) puts it under the views again.
TEST_F(Mess, RequestsForTheListOrTheHelpRaiseTheWindow) {
    struct Case {
        const char* name;
        void (*show)();
        void (*back)();
    };
    const Case cases[] = {
        {"player list toggle", [] { ToggleMessMode(); }, [] { ToggleMessMode(); }},
        {"player list switch", [] { SwitchMessMode(1); }, [] { SwitchMessMode(0); }},
        {"help switch", [] { SwitchMessMode(2); }, [] { SwitchMessMode(0); }},
        {"help toggle", [] { ToggleMessHelpMode(); }, [] { ToggleMessHelpMode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        Pump();
        EXPECT_EQ(plat::windowAt(200, 200), hWndMess);
        EXPECT_EQ(plat::windowAt(450, 200), hWndMess);
        c.back();
        Pump();
        EXPECT_EQ(plat::windowAt(200, 200), hWndTactical);
        EXPECT_EQ(plat::windowAt(450, 200), hWndGalactic);
    }
    // The key h over the tactical view, then a click lowers the help page.
    Move(200, 200);
    Type("h");
    EXPECT_EQ(plat::windowAt(200, 200), hWndMess);
    EXPECT_TRUE(RowShows(H - 17 * lh - lh / 2, "  Set Speed        Directional               Transporter"));
    Click(200, 200);
    EXPECT_EQ(plat::windowAt(200, 200), hWndTactical);
    Move(200, 200);
    Type("h");
    EXPECT_FALSE(MessHelpShown()) << "the next h puts the help away";
    Type("h");
    EXPECT_EQ(plat::windowAt(200, 200), hWndMess) << "and the one after shows it whole again";
}

TEST_F(Mess, FrameTakesTheAlertColour) {
    for (int16_t alert : {0, 1, 2}) {
        me.alert = alert;
        RefreshMess();
        Pump();
        // Row H - 1 is the bottom line of the frame. The alert picks an entry of AlertColorTable,
        // which in turn indexes ColorTable.
        EXPECT_EQ(Screen().at(MessLeft + 100, MessTop + H - 1), ColorTable[AlertColorTable[alert]]) << alert;
    }
    me.alert = 3;  // two bits from the relay: no colour of its own
    // The switch erases as well as repaints, so the frame colour of alert 2 doesn't linger under
    // the pixel read next.
    SwitchMessMode(0);
    Pump();
    EXPECT_EQ(Screen().at(MessLeft + 100, MessTop + H - 1), Black);
}

TEST_F(Mess, WidthFollowsTheFont) {
    plat::Rect r = plat::windowRect(hWndMess);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    // 80 text columns and one spare on each side make 82 * 6 = 492 pixels.
    EXPECT_EQ(r.width(), 82 * cw);
    EXPECT_EQ(r.height(), H);
}

TEST_F(Mess, InitMessForgetsPlayersAndModes) {
    InsertPlayer(1, Pstr("someone").data());
    SwitchMessMode(1);
    ToggleMessShortMode();
    ToggleMessHelpMode();
    InitMess();
    EXPECT_EQ(GetMessMode(), 0);
    // The list has to be shown again to see that the player's row is gone, since InitMess went
    // back to mode 0.
    SwitchMessMode(1);
    Raise();
    EXPECT_TRUE(RowBlack(PlayerRowY(1)));
}

}  // namespace
