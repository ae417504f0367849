// Game keys and mouse buttons over the tactical view and galactic map, as
// the bytes that reach the far end of the line.
#include <string>

#include "text/client_fixture.h"
#include "text/screen_text.h"

namespace {

using qbxtext::Bytes;
using qbxtext::GalacticLeft;
using qbxtext::GalacticTop;
using qbxtext::TacticalLeft;
using qbxtext::TacticalTop;

// The key-with-position packet, built from its documented bit layout.
Bytes KeyXY(int window, char key, int x, int y) {
    return {0x01, uint8_t(key), uint8_t(window * 128 + (x >> 2)), uint8_t((x & 3) * 64 + ((y >> 3) & 0x3F)),
            uint8_t((y & 7) * 32)};
}
Bytes Key(int window, char key) { return {0x05, uint8_t(window * 128 + key)}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class GameKeys : public qbxtext::ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        Play();
        Sent();
    }
    // Puts the pointer over a view at a client position, which gives the view the focus.
    void OverTactical(int x, int y) {
        Move(TacticalLeft + x, TacticalTop + y);
        Move(TacticalLeft + x, TacticalTop + y);
        ASSERT_EQ(plat::focusWindow(), hWndTactical);
    }
    void OverGalactic(int x, int y) {
        Move(GalacticLeft + x, GalacticTop + y);
        Move(GalacticLeft + x, GalacticTop + y);
        ASSERT_EQ(plat::focusWindow(), hWndGalactic);
    }
};

TEST_F(GameKeys, DirectedKeyCarriesTheLastMousePosition) {
    OverTactical(120, 80);
    Type("t");
    EXPECT_EQ(Sent(), KeyXY(0, 't', 120, 80));
    OverGalactic(200, 37);
    Type("k");
    EXPECT_EQ(Sent(), KeyXY(1, 'k', 200, 37));
}

TEST_F(GameKeys, PlainKeyOverTheGalacticMap) {
    OverGalactic(10, 30);
    Type("3");
    EXPECT_EQ(Sent(), (Bytes{0x05, 0xB3}));
}

// Every code through the default key types: nothing, a plain key or a directed one.
TEST_F(GameKeys, DefaultKeyTypesDecideWhatIsSent) {
    const std::string plain = "0123456789)!@#%[]*=abcdeosuxzCDEPQR";  // and 'r', the refit key
    const std::string directed = "fiklptyIT";
    OverGalactic(50, 60);
    Bytes expected;
    std::string typed;
    for (int c = 1; c < 128; ++c) {
        if (c == 'h' || c == 'r') continue;
        typed += char(c);
        if (plain.find(char(c)) != std::string::npos) expected = Cat({expected, Key(1, char(c))});
        if (directed.find(char(c)) != std::string::npos) expected = Cat({expected, KeyXY(1, char(c), 50, 60)});
    }
    Type(typed);
    EXPECT_EQ(Sent(), expected);
}

TEST_F(GameKeys, KeyMapChoosesTheKeyTheGameActsOn) {
    options.keyMap[uint8_t('x')] = 'k';   // remapped to a directed key
    options.keyMap[uint8_t('q')] = 0x90;  // outside the table: ignored
    options.keyMap[uint8_t('1')] = 'j';   // to a key of no type
    OverTactical(30, 40);
    Type("xq1");
    EXPECT_EQ(Sent(), KeyXY(0, 'k', 30, 40));
}

TEST_F(GameKeys, CodesAbove127AreIgnored) {
    OverTactical(30, 40);
    Type("\xe9\x80");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GameKeys, RefitKeyThenClassKey) {
    struct Case {
        const char* typed;
        Bytes sent;
    };
    const Case cases[] = {
        {"rc", Cat({Key(0, 'r'), Key(0, 'c')})},
        {"rq", Key(0, 'r')},
        {"rgs", Cat({Key(0, 'r'), Key(0, 'g'), Key(0, 's')})},  // after the class key, keys are game keys again
        {"rt", Key(0, 'r')},                                    // even a directed key only ends the refit
    };
    OverTactical(5, 30);
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Sent(), c.sent) << c.typed;
    }
}

TEST_F(GameKeys, RefitPairSpansTheTwoViews) {
    options.keyMap[uint8_t('c')] = 'z';  // the class key goes out unmapped
    OverTactical(5, 30);
    Type("r");
    OverGalactic(5, 30);
    Type("c");
    EXPECT_EQ(Sent(), Cat({Key(0, 'r'), Key(1, 'c')}));
}

// The help page appears in the strip of the message window below the
// tactical view: its last line is there.
TEST_F(GameKeys, HelpKeyTogglesTheKeyHelpAndSendsNothing) {
    plat::Font* font = qbxtext::SixByTen();
    int lh = qbxtext::LineHeight(font), cw = qbxtext::CharWidth(font);
    int lastLineY = qbxtext::MessTop + 462 - 17 * lh - lh / 2 + 16 * lh;
    const std::string lastHelpLine = "                        D detonate own";
    OverTactical(5, 30);
    Type("h");
    EXPECT_TRUE(qbxtext::ShowsLine(Screen(), font, qbxtext::MessLeft + cw, lastLineY, lastHelpLine, 80, 0xFFFFFF, 0));
    // The help lies over the views now; the view keeps the focus, and h puts it away.
    Move(GalacticLeft + 5, GalacticTop + 30);
    ASSERT_EQ(plat::focusWindow(), hWndTactical);
    Type("h");
    EXPECT_FALSE(qbxtext::ShowsLine(Screen(), font, qbxtext::MessLeft + cw, lastLineY, lastHelpLine, 80, 0xFFFFFF, 0));
    OverGalactic(5, 30);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GameKeys, MouseButtonsFireAtThePointer) {
    struct Case {
        uint8_t button;
        bool shift, ctrl;
        char key;
    };
    const Case cases[] = {
        {0, false, false, 't'}, {0, true, false, 't'}, {0, false, true, 'p'}, {0, true, true, 't'},
        {1, false, false, 'k'}, {2, false, false, 'p'}, {1, false, true, 'k'},
    };
    for (const Case& c : cases) {
        Click(TacticalLeft + 100, TacticalTop + 200, c.button, c.shift, c.ctrl);
        EXPECT_EQ(Sent(), KeyXY(0, c.key, 100, 200)) << int(c.button) << c.shift << c.ctrl;
        Click(GalacticLeft + 17, GalacticTop + 250, c.button, c.shift, c.ctrl);
        EXPECT_EQ(Sent(), KeyXY(1, c.key, 17, 250)) << int(c.button) << c.shift << c.ctrl;
    }
}

TEST_F(GameKeys, ClickMasksComeFromTheOptions) {
    options.torpClickKey = plat::MouseCtrl;
    options.phaserClickKey = plat::MouseShift;
    Click(TacticalLeft + 9, TacticalTop + 29, 0, true, false);
    EXPECT_EQ(Sent(), KeyXY(0, 'p', 9, 29));
    Click(TacticalLeft + 9, TacticalTop + 29, 0, false, true);
    EXPECT_EQ(Sent(), KeyXY(0, 't', 9, 29));
}

TEST_F(GameKeys, ButtonsAreNotRemapped) {
    options.keyMap[uint8_t('t')] = 'x';
    options.keyMap[uint8_t('k')] = 'x';
    Click(TacticalLeft + 9, TacticalTop + 29, 1);
    Click(TacticalLeft + 9, TacticalTop + 29, 0);
    EXPECT_EQ(Sent(), Cat({KeyXY(0, 'k', 9, 29), KeyXY(0, 't', 9, 29)}));
}

}  // namespace
