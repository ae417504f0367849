// The entry window: entry packets from the line, the painted counts,
// hatching and countdown, and the choices sent back.
#include <string>
#include <utility>

#include "text/client_fixture.h"
#include "text/screen_text.h"

namespace {

using qbxtext::Bytes;

// The tests give positions inside the entry window. Left and Top shift them to screen coordinates,
// and H is the window's height, so H - 20 counts up from its bottom edge.
constexpr int Left = 1, Top = 1, H = 375;
constexpr plat::Color Black = 0x000000;

// Packs two counts to a byte, the first in the high four bits, so each count must stay within 0 to
// 15. EntryPacket(3, 12, 0, 1, 11) gives F2 03 3C 01 B0.
Bytes EntryPacket(int fed, int rom, int kli, int ori, int open) {
    return {0xF2, 3, uint8_t(fed << 4 | rom), uint8_t(kli << 4 | ori), uint8_t(open << 4)};
}

class Entry : public qbxtext::ClientTest {
protected:
    // This first packet opens the window and also counts for the countdown, which is why tests
    // start at 119. The last Sent() drops earlier output, so a test sees only bytes it caused
    // itself.
    void SetUp() override {
        ClientTest::SetUp();
        Receive(EntryPacket(0, 0, 0, 0, 15));
        ASSERT_EQ(GetState(), ST_ENTER);
        Sent();
    }
    // Back to a fresh choice, as after a death and the next entry packet.
    void Again() {
        SetState(ST_DEAD);
        Receive(EntryPacket(0, 0, 0, 0, 15));
        ASSERT_EQ(GetState(), ST_ENTER);
    }
    // Compares the background as well as the glyphs, so leftovers of an older count or of hatching
    // under the text fail too.
    bool ShowsText(int x, int y, const std::string& text, plat::Color fg) {
        return qbxtext::Mismatches(Screen(), Left + x, Top + y, qbxtext::Rendered(qbxtext::SixByTen(), text, fg, Black)) ==
               0;
    }
    // Pixels on the hatch lines of a box (inside the window) that are not light grey.
    int UnhatchedPixels(int box) {
        // Follows fifteen diagonals that rise to the right, five pixels apart. For d = 5 the first
        // loop walks from (0, 305) to (4, 301) and the second from (6, 374) to (74, 306), relative
        // to the box's left edge. The y < H test drops the point at d = 75, t = 0, which lies just
        // below the window.
        const plat::Surface s = Screen();
        auto off = [&](int x, int y) { return y < H && s.at(Left + x, Top + y) != ColorTable[LIGHT_GREY]; };
        int n = 0;
        for (int d = 5; d <= 75; d += 5) {
            for (int t = 0; t < d; ++t) n += off(75 * box + t, H - 75 + d - t);
            for (int t = 1; t < 75 - d; ++t) n += off(75 * box + d + t, H - t);
        }
        return n;
    }
};

TEST_F(Entry, PacketCountsAndClosedRacesArePainted) {
    Receive(EntryPacket(3, 12, 0, 1, 11));
    EXPECT_TRUE(ShowsText(0 * 75 + 20, H - 20, "3", ColorTable[RaceColorTable[0]]));
    EXPECT_TRUE(ShowsText(1 * 75 + 20, H - 20, "12", ColorTable[RaceColorTable[1]]));
    EXPECT_TRUE(ShowsText(3 * 75 + 20, H - 20, "1", ColorTable[RaceColorTable[3]]));
    EXPECT_EQ(UnhatchedPixels(2), 0);  // 11 leaves out the Klingons
    // Open boxes must have some pixel off the hatch lines' grey, which shows that only the closed
    // race was hatched.
    for (int open : {0, 1, 3}) EXPECT_GT(UnhatchedPixels(open), 0) << open;
    // Opening the race again must remove its hatching, not just paint the new count.
    Receive(EntryPacket(3, 12, 4, 1, 15));
    EXPECT_GT(UnhatchedPixels(2), 0);
    EXPECT_TRUE(ShowsText(2 * 75 + 20, H - 20, "4", ColorTable[RaceColorTable[2]]));
}

TEST_F(Entry, TheFrameRunsToTheEndsOfItsLines) {
    const plat::Surface s = Screen();
    for (auto [x, y] : {std::pair{0, 300}, {373, 300}, {0, 373}, {373, 374}})
        EXPECT_EQ(s.at(Left + x, Top + y), ColorTable[LIGHT_GREY]) << x << "," << y;
}

TEST_F(Entry, CountdownFallsWithEveryPacketAndRestartsOnReentry) {
    EXPECT_TRUE(ShowsText(330, H - 52, "119", ColorTable[WHITE]));
    Bytes many;
    // SetUp's packet left 119, so 120 more reach -1: the count passes zero and is shown padded to
    // three characters. All of them arrive in one Receive, so packets that follow each other
    // directly must be split correctly.
    for (int i = 0; i < 120; ++i) {
        Bytes p = EntryPacket(1, 1, 1, 1, 15);
        many.insert(many.end(), p.begin(), p.end());
    }
    Receive(many);
    EXPECT_TRUE(ShowsText(330, H - 52, " -1", ColorTable[WHITE]));
    Again();
    EXPECT_TRUE(ShowsText(330, H - 52, "119", ColorTable[WHITE]));
}

TEST_F(Entry, ClicksChooseARace) {
    struct Case {
        int x, y;
        Bytes sent;
        int16_t state;
    };
    // The second byte is the box number times 32 plus 0x1C: x = 160 lies in box 2, since 160 / 75
    // = 2, and gives 0x5C. Clicks outside the four race boxes send 0x02 and leave the state alone.
    const Case cases[] = {
        {160, 340, {0x00, 0x5C}, ST_WAIT},  // box 2
        {0, 374, {0x00, 0x1C}, ST_WAIT},    // box 0
        {299, 301, {0x00, 0x7C}, ST_WAIT},  // box 3
        {320, 340, {0x00, 0x02}, ST_ENTER}, // the quit box
        {100, 300, {0x00, 0x02}, ST_ENTER}, // above the strip
    };
    for (const Case& c : cases) {
        // A choice moves the state to ST_WAIT, so each case needs a fresh entry window to show its
        // own transition.
        Again();
        Sent();
        Move(Left + c.x, Top + c.y);
        Click(Left + c.x, Top + c.y);
        EXPECT_EQ(Sent(), c.sent) << c.x << "," << c.y;
        EXPECT_EQ(GetState(), c.state) << c.x << "," << c.y;
    }
}

TEST_F(Entry, FurtherChoicesAreSentWhileWaiting) {
    Click(Left + 10, Top + 340);
    Click(Left + 100, Top + 340);
    EXPECT_EQ(Sent(), (Bytes{0x00, 0x1C, 0x00, 0x3C}));
    EXPECT_EQ(GetState(), ST_WAIT);
}

TEST_F(Entry, ClassKeysSendTheBoxUnderThePointer) {
    struct Case {
        int x, y;
        char key;
        uint8_t code;
    };
    // The code is the box times 32 plus the class times 4, in either letter case. 'C' over box 1
    // gives 32 + 8 = 0x28; anywhere outside the race boxes counts as box 4, so 'c' gives 128 + 8 =
    // 0x88.
    const Case cases[] = {
        {100, 340, 'C', 0x28}, {100, 100, 'c', 0x88}, {10, 340, 's', 0x00}, {10, 340, 'D', 0x04},
        {10, 340, 'b', 0x0C},  {10, 340, 'A', 0x10},  {10, 340, 'o', 0x14}, {360, 340, 'S', 0x80},
    };
    for (const Case& c : cases) {
        Again();
        Sent();
        Move(Left + c.x, Top + c.y);
        // Typed keys go to the window with the focus, so a failed focus change would otherwise
        // look like a wrong code.
        ASSERT_EQ(plat::focusWindow(), hWndEntry);
        Type(std::string(1, c.key));
        EXPECT_EQ(Sent(), (Bytes{0x00, c.code})) << c.key;
        EXPECT_EQ(GetState(), ST_WAIT) << c.key;
    }
}

TEST_F(Entry, OtherKeysDoNothing) {
    // The pointer rests on a valid box, so the keys themselves must be the reason that nothing is
    // sent.
    Move(Left + 10, Top + 340);
    Type("xg1 \r");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(GetState(), ST_ENTER);
}

TEST_F(Entry, OnlyAPressInTheWindowCountsForTheRelease) {
    Press(500, 420);  // on the main window, below the galactic map's place
    Move(Left + 160, Top + 340);
    Release(Left + 160, Top + 340);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(GetState(), ST_ENTER);
    // The opposite half: a press inside with its release elsewhere is no choice either. The full
    // click afterwards must send exactly one choice.
    Press(Left + 160, Top + 340);
    Release(500, 420);
    EXPECT_TRUE(Sent().empty());
    Press(Left + 160, Top + 340);
    Release(Left + 160, Top + 340);
    EXPECT_EQ(Sent(), (Bytes{0x00, 0x5C}));
}

TEST_F(Entry, MinimisedWindowFlashesAndBeeps) {
    plat::showWindow(hWndMain, plat::Show::Minimize);
    int beeps = Host().beeps;
    // Cleared so that only the next packet can set it.
    Host().flashed = false;
    Receive(EntryPacket(1, 1, 1, 1, 15));
    EXPECT_EQ(Host().beeps, beeps + 1);
    EXPECT_TRUE(Host().flashed);
    plat::showWindow(hWndMain, plat::Show::Maximize);
    Receive(EntryPacket(1, 1, 1, 1, 15));  // the packet while minimised counted too
    EXPECT_TRUE(ShowsText(330, H - 52, "117", ColorTable[WHITE]));
    EXPECT_EQ(Host().beeps, beeps + 1);
}

TEST_F(Entry, InitEntryClearsTheGame) {
    // Moves the counts and open races away from their cleared values, so the checks below can't
    // pass by leftover defaults.
    Receive(EntryPacket(4, 4, 4, 4, 3));
    QuitCount = 2;
    InitEntry();
    EXPECT_EQ(game.openRaces, 15);
    for (int16_t count : game.raceCount) EXPECT_EQ(count, 0);
    EXPECT_EQ(QuitCount, 0);
}

}  // namespace
