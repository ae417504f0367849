// The input line: prompts, editing, and what Return sends or changes.
#include <fstream>
#include <iterator>
#include <string>

#include "text/client_fixture.h"
#include "text/screen_text.h"

namespace {

using qbxtext::Bytes;

constexpr plat::Color White = 0xFFFFFF, Black = 0x000000;

// Frames a message as 0x02, the address letter, the text and 0x04. With an empty text, Msg('w',
// "") is 02 77 04.
Bytes Msg(char address, const std::string& text) {
    Bytes out{0x02, uint8_t(address)};
    for (char c : text) out.push_back(uint8_t(c));
    out.push_back(0x04);
    return out;
}

// Joins packets in the order they must go out, so a comparison checks their sequence as well as
// their contents.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class InputLine : public qbxtext::ClientTest {
protected:
    // Input reaches the line only when it has the focus, hence the click after play begins. Sent()
    // then discards what starting play wrote.
    void SetUp() override {
        ClientTest::SetUp();
        Play();
        FocusLine();
        Sent();
    }
    void FocusLine() {
        Click(300, 4);
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(plat::focusWindow(), hWndInput);
    }
    // CountNot counts the pixels that differ from light grey, so taking it from the area leaves
    // the light grey ones.
    static int HintPixels(const plat::Surface& s, plat::Rect r) {
        return r.width() * r.height() - qbxtext::CountNot(s, r, ColorTable[LIGHT_GREY]);
    }
    // The line shows exactly this text from its left end, the rest in the focus colour.
    void ExpectLine(const std::string& text) {
        plat::Font* font = qbxtext::SixByTen();
        const plat::Surface s = Screen();
        int width = int(text.size()) * qbxtext::CharWidth(font);
        if (!text.empty()) {
            // The line is nine pixels high: the font's last row lies below it.
            EXPECT_EQ(qbxtext::Mismatches(s, 0, 0, qbxtext::Rendered(font, text, White, Black), 9), 0) << text;
        }
        // The caret, five pixels wide, inverts what lies under it. An empty
        // line shows its hint faintly, light grey on the focus colour.
        const plat::Rect rest{width + 5, 0, 640, 9};
        // More than 100 light grey pixels mean that the hint is there, which must hold just when
        // the text is empty. The next check allows no colour besides that grey and the focus blue.
        const int hint = HintPixels(s, rest);
        EXPECT_EQ(hint > 100, text.empty()) << text;
        EXPECT_EQ(qbxtext::CountNot(s, rest, ColorTable[BLUE]), hint) << text;
        EXPECT_EQ(plat::caretPos().x, width) << text;
        EXPECT_EQ(plat::caretPos().y, 0);
    }
    // The newest line of the message history, at the bottom of the message window.
    bool NewestMessageIs(const std::string& text) {
        plat::Font* font = qbxtext::SixByTen();
        int lh = qbxtext::LineHeight(font);
        // Repeats the message window's row layout. With a line height of 10 there are 45 rows, and
        // the last begins 462 - 450 - 5 + 440 = 447 pixels below MessTop.
        int rows = (462 - lh) / lh;
        int y = qbxtext::MessTop + 462 - rows * lh - lh / 2 + (rows - 1) * lh;
        return qbxtext::ShowsLine(Screen(), font, qbxtext::MessLeft + qbxtext::CharWidth(font), y, text, 80, White,
                                  Black);
    }
};

// The empty line says how to address a message, in the README's words.
TEST_F(InputLine, EmptyLineNamesTheAddresseesAsTheReadmeDoes) {
    plat::Font* font = qbxtext::SixByTen();
    const std::string hint = "Click here to talk: A all, T team, 0-9 a-j a slot, F R K O a race; w war, p peace";
    EXPECT_EQ(qbxtext::Mismatches(Screen(), qbxtext::CharWidth(font), 0,
                                  qbxtext::Rendered(font, hint, ColorTable[LIGHT_GREY], ColorTable[BLUE]), 9),
              0);
    // An unreadable file gives an empty string, so the search below fails rather than passing
    // unnoticed.
    std::ifstream in(std::string(QBX_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(readme.find("a slot (**0**-**9** **a**-**j**"), std::string::npos);
}

TEST_F(InputLine, MessagePromptsAddressTheirKey) {
    // Slot 5 makes 'S' address '5', and race 2 makes 'T' address 'K', the third letter in the
    // order F, R, K, O.
    me.slot = 5;
    GalaPlayerTable[5].race = 2;
    struct Case {
        const char* typed;
        Bytes sent;
    };
    const Case cases[] = {
        {"Ahello all\r", Msg('A', "hello all")},
        {"3hi three\r", Msg('3', "hi three")},
        {"jto j\r", Msg('j', "to j")},
        {"Fx\r", Msg('F', "x")},
        {"Rx\r", Msg('R', "x")},
        {"Kx\r", Msg('K', "x")},
        {"Ox\r", Msg('O', "x")},
        {"G\r", Msg('G', "")},  // an empty text is sent as well
        {"tmacro\r", Msg('t', "macro")},
        {"Sme\r", Msg('5', "me")},      // the own slot's letter
        {"Tteam\r", Msg('K', "team")},  // the own race's letter
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Sent(), c.sent) << c.typed;
        ExpectLine("");
    }
}

TEST_F(InputLine, OwnAddressesFollowTheSlot) {
    // Slots past 9 continue with letters: 10 is 'a', so 11 is 'b'. Race 0 gives 'F'.
    me.slot = 11;
    GalaPlayerTable[11].race = 0;
    Type("Sa\rTb\r");
    EXPECT_EQ(Sent(), Cat({Msg('b', "a"), Msg('F', "b")}));
}

TEST_F(InputLine, PromptAndTypedTextAreShownWithTheCaretAfterThem) {
    Type("F");
    ExpectLine("To Federation: ");
    Type("ab");
    ExpectLine("To Federation: ab");
    Type("\b");
    ExpectLine("To Federation: a");
    // Only one typed character is left, so the other two backspaces must not eat into the prompt.
    Type("\b\b\b");  // nothing left to take back
    ExpectLine("To Federation: ");
    // On an idle line '7' would open a prompt to that slot; inside an open prompt it is plain
    // text.
    Type("7");
    ExpectLine("To Federation: 7");
    Type("\r");
    EXPECT_EQ(Sent(), Msg('F', "7"));
}

TEST_F(InputLine, ShipPromptNamesTheShip) {
    Type("c");
    ExpectLine("To Ship #c: ");
    Type("\x1b");
}

TEST_F(InputLine, EscapeClearsWithoutSending) {
    Type("Ahello");
    Type("\x1b");
    ExpectLine("");
    EXPECT_TRUE(Sent().empty());
    // Had Escape left the message open, this Return would send text to 'A'.
    Type("Bx\r");  // the line is idle again: 'B' opens nothing, 'x' neither
    EXPECT_TRUE(Sent().empty());
    ExpectLine("");
}

TEST_F(InputLine, KeysThatOpenNoPromptAreDropped) {
    Type("zZ#\b\r\x1b");
    ExpectLine("");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(InputLine, TextBeyondEightyCharactersIsRefusedWithABeep) {
    const std::string text(80, 'x');
    int beeps = Host().beeps;
    // The first 80 characters are taken; 'y' and 'z' each beep and are left out of the message.
    Type("A" + text + "yz");
    EXPECT_EQ(Host().beeps, beeps + 2);
    Type("\r");
    EXPECT_EQ(Sent(), Msg('A', text));
}

TEST_F(InputLine, WarAndPeaceDeclarations) {
    struct Case {
        const char* typed;
        Bytes sent;
    };
    // The first key sends an empty message to 'w' at once, so even Escape can't hold it back.
    // Return adds a second one with the race letters in lower case, each after a slash for peace,
    // and a closing '0'; other letters are dropped. So "pOfz" becomes "/o/f0".
    const Case cases[] = {
        {"wFKx\r", Cat({Msg('w', ""), Msg('w', "fk0")})},
        {"pr\r", Cat({Msg('w', ""), Msg('w', "/r0")})},
        {"pOfz\r", Cat({Msg('w', ""), Msg('w', "/o/f0")})},
        {"wxyz\r", Msg('w', "")},  // no race letter: only the request
        {"w\x1b", Msg('w', "")},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Sent(), c.sent) << c.typed;
    }
}

TEST_F(InputLine, LongestPeaceDeclarationIsSentWhole) {
    // Each typed letter becomes two characters, so a full line of 80 grows to 160 plus the final
    // '0'. The outgoing text must hold 161 characters, about twice what can be typed.
    std::string typed(80, 'K');
    std::string expected;
    for (int i = 0; i < 80; ++i) expected += "/k";
    Type("p" + typed + "\r");
    EXPECT_EQ(Sent(), Cat({Msg('w', ""), Msg('w', expected + "0")}));
}

TEST_F(InputLine, WarPromptIsShown) {
    Type("w");
    ExpectLine("Declare War On (F,R,K,O): ");
    Type("\x1b");
    Type("p");
    ExpectLine("Declare Peace On (F,R,K,O): ");
}

TEST_F(InputLine, RelayRate) {
    struct Case {
        const char* typed;
        int16_t rate;
        Bytes sent;
    };
    // The cases build on each other: "n" and "n0" expect the 3 set before them, so their order
    // matters. Without a digit from 1 to 5 the rate stays and nothing is sent, yet the rate is
    // still reported. In the packets here the second byte is 9 minus the rate: 3 gives 0x06.
    const Case cases[] = {
        {"n7\r", 5, {}},
        {"n3\r", 3, {0x07, 0x06}},
        {"n\r", 3, {}},
        {"n0\r", 3, {}},
        {"n1x\r", 1, {0x07, 0x08}},
        {"n5\r", 5, {0x07, 0x04}},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(int(options.elxUpdateRate), c.rate) << c.typed;
        EXPECT_EQ(Sent(), c.sent) << c.typed;
        EXPECT_TRUE(NewestMessageIs("Quillbex -> ELX update rate is now " + std::to_string(c.rate) +
                                    " update/second"))
            << c.typed;
    }
}

TEST_F(InputLine, RelayRatePromptIsShown) {
    Type("n");
    ExpectLine("Set ELX Rate To (1-5): ");
    // 's' opens the screen rate prompt on an idle line, but here it is only text.
    Type("s");
    ExpectLine("Set ELX Rate To (1-5): s");
}

TEST_F(InputLine, ScreenRate) {
    struct Case {
        const char* typed;
        int16_t rate;
    };
    // Again each case starts from the rate before it: '0' and 'x' must keep the 4, while 9 and 1
    // are the ends of the accepted range.
    const Case cases[] = {{"s4\r", 4}, {"s0\r", 4}, {"sx\r", 4}, {"s9\r", 9}, {"s1\r", 1}};
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(int(options.screenUpdateRate), c.rate) << c.typed;
        EXPECT_TRUE(NewestMessageIs(" Quillbex -> Screen update rate is now: " + std::to_string(c.rate) +
                                    " update/second"))
            << c.typed;
    }
    EXPECT_TRUE(Sent().empty());
}

// The tactical view repaints once its interval has passed: 250 ms at rate 4
// (111 ms at the default 9). Its paint copies its frame over anything stale.
TEST_F(InputLine, ScreenRateSetsTheTacticalPace) {
    Type("s4\r");
    // A refused rate must leave the pace at 4 as well as the stored number.
    Type("s0\r");
    Advance(10);
    Advance(300);  // a paced repaint: the view's elapsed time starts again
    // Paints straight onto the tactical window, outside its own painting, so the red square stays
    // until the view next repaints.
    auto smear = [&] {
        plat::Dc* dc = plat::getDc(hWndTactical);
        plat::Brush red{false, 0xFF0000};
        plat::fillRect(dc, {100, 100, 110, 110}, &red);
        plat::releaseDc(hWndTactical, dc);
    };
    auto smeared = [&] { return Screen().at(qbxtext::TacticalLeft + 105, qbxtext::TacticalTop + 105) == 0xFF0000; };
    smear();
    ASSERT_TRUE(smeared());
    // At 200 ms the square must still be there, which the default 111 ms would not allow; at 260
    // ms the 250 ms interval has passed and it must be gone.
    Advance(200);
    EXPECT_TRUE(smeared());
    Advance(60);
    EXPECT_FALSE(smeared());
}

TEST_F(InputLine, ScreenRatePromptIsShown) {
    Type("s");
    ExpectLine("Set Screen Update Rate To (1-9): ");
}

TEST_F(InputLine, FocusColours) {
    ExpectLine("");
    plat::setFocus(hWndTactical);
    Pump();
    ASSERT_NE(plat::focusWindow(), hWndInput);
    const plat::Surface s = Screen();
    // Without the focus the background is black but the hint stays, so the pixels that aren't
    // black must be exactly the light grey ones.
    EXPECT_EQ(qbxtext::CountNot(s, {0, 0, 640, 9}, ColorTable[BLACK]), HintPixels(s, {0, 0, 640, 9}));
    FocusLine();
    ExpectLine("");
}

TEST_F(InputLine, PromptStaysOpenWhileOtherWindowsTakeKeys) {
    Type("Aab");
    plat::setFocus(hWndTactical);
    Pump();
    // With the focus on the tactical view this is a game key, sent at once, and it must not end up
    // in the half-written message.
    Type("3");
    EXPECT_EQ(Sent(), (Bytes{0x05, 0x33}));
    FocusLine();
    Type("c\r");
    EXPECT_EQ(Sent(), Msg('A', "abc"));
}

// Outside play the relay rate is stored and reported but not sent.
class InputLineOutsidePlay : public InputLine {
protected:
    // Calls ClientTest::SetUp directly, passing over InputLine's, which would start play and focus
    // the line.
    void SetUp() override {
        ClientTest::SetUp();
        SetState(ST_ENTER);
        Pump();
    }
};

TEST_F(InputLineOutsidePlay, RelayRateIsOnlySentInPlay) {
    // The line doesn't have the focus here, so the keys are handed to its handler directly.
    ProcessInput('n');
    ProcessInput('2');
    ProcessInput('\r');
    EXPECT_EQ(int(options.elxUpdateRate), 2);
    EXPECT_TRUE(Sent().empty());
    // The message was written before play began, so it must have been kept in the history to show
    // now.
    Play();
    EXPECT_TRUE(NewestMessageIs("Quillbex -> ELX update rate is now 2 update/second"));
}

}  // namespace
