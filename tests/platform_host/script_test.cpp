// Input scripts: every verb, the escapes, the errors with their line, and
// the player's order with a shot held back until the loop is idle.
#include <gtest/gtest.h>

#include "hosts/script.h"
#include "platform/window.h"

using namespace plat;

namespace {

using E = HostEvent;

// One event in a compact form: type, key, ch, x, y, button, alt, shift, ctrl.
struct Ev {
    // Ev is filled by position, in eventsOf and in the helpers further down, so a field moved or
    // inserted here shifts values in all of them without a compile error wherever the types still
    // convert.
    E::Type type;
    // The defaults let a helper name just the leading fields it needs: text('a') stops after ch,
    // and its place, button and modifiers stay zero or false.
    uint16_t key = 0;
    char ch = 0;
    int x = 0, y = 0;
    uint8_t button = 0;
    bool alt = false, shift = false, ctrl = false;
};

// Parses a script that should hold input events alone and flattens its steps for comparison. A
// failed parse is recorded, and the steps left by it are still converted, so the caller's size
// check usually fails as well.
std::vector<Ev> eventsOf(const std::string& script) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(parseScript(script, steps, error)) << script << ": " << error;
    std::vector<Ev> out;
    for (const ScriptStep& s : steps) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns a vector.
        EXPECT_EQ(s.kind, ScriptStep::Event) << script;
        const E& e = s.event;
        out.push_back(Ev{e.type, e.key, e.ch, e.x, e.y, e.button, e.alt, e.shift, e.ctrl});
    }
    return out;
}

void expectEvents(const std::string& script, const std::vector<Ev>& want) {
    std::vector<Ev> got = eventsOf(script);
    // Must stop here on a mismatch, since the loop indexes both vectors by want's size. It leaves
    // this function only; the calling test goes on with its next script.
    ASSERT_EQ(got.size(), want.size()) << script;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(script + " event " + std::to_string(i));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].key, want[i].key);
        EXPECT_EQ(got[i].ch, want[i].ch);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].button, want[i].button);
        EXPECT_EQ(got[i].alt, want[i].alt);
        EXPECT_EQ(got[i].shift, want[i].shift);
        EXPECT_EQ(got[i].ctrl, want[i].ctrl);
    }
}

Ev text(char c) { return Ev{E::Text, 0, c}; }
Ev down(uint16_t key, char ch = 0, bool alt = false) { return Ev{E::KeyDown, key, ch, 0, 0, 0, alt}; }
Ev up(uint16_t key, char ch = 0, bool alt = false) { return Ev{E::KeyUp, key, ch, 0, 0, 0, alt}; }
// Buttons are numbered 0 left, 1 right and 2 middle, as the cases below pair them with their
// names. Alt is fixed at false because mouse lines accept shift and ctrl only.
Ev mouse(E::Type t, int x, int y, uint8_t b = 0, bool shift = false, bool ctrl = false) {
    return Ev{t, 0, 0, x, y, b, false, shift, ctrl};
}

TEST(Script, EachVerbMakesItsEvents) {
    expectEvents("10 char a", {text('a')});
    // Just one space separates the verb from its argument, so the second space is the character
    // itself; trimming the line would lose it.
    expectEvents("10 char  ", {text(' ')});
    // A '#' opens a comment only at the start of a line, not after a verb.
    expectEvents("10 char #", {text('#')});
    expectEvents("10 text hi!", {text('h'), text('i'), text('!')});
    expectEvents("10 text a b", {text('a'), text(' '), text('b')});
    // The key code is the capital while ch keeps the letter as written, and no Text event comes
    // with the pair.
    expectEvents("10 alt x", {down('X', 'x', true), up('X', 'x', true)});
    expectEvents("10 alt 1", {down('1', '1', true), up('1', '1', true)});
    expectEvents("10 key Return", {down(KeyReturn, '\r'), up(KeyReturn, '\r')});
    // Key names match whatever their case: "escape" here, "Return" above.
    expectEvents("10 key escape", {down(KeyEscape, '\x1b'), up(KeyEscape, '\x1b')});
    expectEvents("10 key Delete", {down(KeyDelete), up(KeyDelete)});
    expectEvents("10 key Left", {down(KeyLeft), up(KeyLeft)});
    // Unqualified KeyDown is the code of the key named Down; E::KeyDown, inside down(), is the
    // event type.
    expectEvents("10 key Down", {down(KeyDown), up(KeyDown)});
    expectEvents("10 key F1", {down(KeyF1), up(KeyF1)});
    // Relies on the function key codes being consecutive: F12 is KeyF1 + 11.
    expectEvents("10 key F12", {down(KeyF1 + 11), up(KeyF1 + 11)});
    // Coordinates outside the screen pass through unclipped.
    expectEvents("10 move 320 -5", {mouse(E::MouseMove, 320, -5)});
    expectEvents("10 down right 1 2 shift", {mouse(E::MouseDown, 1, 2, 1, true)});
    expectEvents("10 up middle 639 479", {mouse(E::MouseUp, 639, 479, 2)});
    // One click line gives a press and a release at the same place, both with the modifiers. A
    // plain up line refuses modifiers, as BadLinesNameTheirLine checks.
    expectEvents("10 click left 5 6 shift ctrl",
                 {mouse(E::MouseDown, 5, 6, 0, true, true), mouse(E::MouseUp, 5, 6, 0, true, true)});
}

TEST(Script, EscapesAndKeyCharacters) {
    // Characters the window system makes from keys come as those keys.
    expectEvents("0 char \\r", {down(KeyReturn, '\r'), up(KeyReturn, '\r')});
    expectEvents("0 char \\t", {down(KeyTab, '\t'), up(KeyTab, '\t')});
    expectEvents("0 char \\b", {down(KeyBack, '\b'), up(KeyBack, '\b')});
    expectEvents("0 char \\e", {down(KeyEscape, '\x1b'), up(KeyEscape, '\x1b')});
    // The escape is decoded before the character is matched to a key, so \x0D ends as the same
    // Return pair as \r.
    expectEvents("0 char \\x0D", {down(KeyReturn, '\r'), up(KeyReturn, '\r')});
    expectEvents("0 char \\\\", {text('\\')});
    expectEvents("0 char \\x41", {text('A')});
    expectEvents("0 char \\x30", {text('0')});
    expectEvents("0 char \\xe9", {text('\xe9')});
    // Inside text too, a key character becomes a press and release in its place: four events from
    // three characters.
    expectEvents("0 text a\\rb", {text('a'), down(KeyReturn, '\r'), up(KeyReturn, '\r'), text('b')});
}

TEST(Script, TimesCommentsShotAndQuit) {
    std::vector<ScriptStep> steps;
    std::string error;
    // Covers blank lines, an indented comment, a CRLF ending and two steps sharing the time 250,
    // which is allowed since only a smaller time is an error.
    ASSERT_TRUE(parseScript("# a comment\n\n  # indented\r\n100 char a\r\n250 shot out/one.png\n250 quit\n",
                            steps, error))
        << error;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].atMs, 100u);
    EXPECT_EQ(steps[1].kind, ScriptStep::Shot);
    EXPECT_EQ(steps[1].file, "out/one.png");
    EXPECT_EQ(steps[1].atMs, 250u);
    EXPECT_EQ(steps[2].kind, ScriptStep::Quit);
    // steps still holds three entries from the parse above, so this also shows that parsing
    // replaces the old contents instead of appending.
    EXPECT_TRUE(parseScript("", steps, error));
    EXPECT_TRUE(steps.empty());
}

TEST(Script, BadLinesNameTheirLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"jump", "line 1: expected MS VERB"},
        {"10", "line 1: expected MS VERB"},
        {"-5 char a", "line 1: expected MS VERB"},
        {"0 char a\n10 fly", "line 2: unknown verb 'fly'"},
        {"0 char ab", "line 1: expected one character"},
        {"0 char", "line 1: expected one character"},
        {"0 char \\q", "line 1: unknown escape \\q"},
        {"0 char \\x4", "line 1: \\x needs two hex digits"},
        {"0 text", "line 1: text needs a string"},
        {"0 text ab\\q", "line 1: unknown escape \\q"},
        {"0 alt", "line 1: expected one character"},
        {"0 key Enter", "line 1: unknown key 'Enter'"},
        {"0 key F13", "line 1: unknown key 'F13'"},
        {"0 key", "line 1: key needs one name"},
        {"0 move 1", "line 1: expected X Y"},
        {"0 move a b", "line 1: bad coordinates"},
        {"0 down left 1", "line 1: expected BUTTON X Y [shift] [ctrl]"},
        {"0 down thumb 1 2", "line 1: unknown button 'thumb'"},
        {"0 down left 1 2 shift ctrl alt", "line 1: expected BUTTON X Y [shift] [ctrl]"},
        {"0 up left 1 2 shift", "line 1: expected BUTTON X Y"},
        {"0 click left 1 2 alt", "line 1: unknown modifier 'alt'"},
        {"0 shot", "line 1: shot needs a FILE.png"},
        {"0 shot picture.bmp", "line 1: shot needs a FILE.png"},
        {"0 quit now", "line 1: quit takes no arguments"},
        {"# fine\n500 char a\n400 char b", "line 3: time goes back"},
    };
    for (const Case& c : cases) {
        // Starts with one step so that the final check proves a failed parse empties the vector,
        // including steps read before the bad line.
        std::vector<ScriptStep> steps(1);
        std::string error;
        EXPECT_FALSE(parseScript(c.script, steps, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
        EXPECT_TRUE(steps.empty()) << c.script;
    }
}

TEST(ScriptPlayer, HandsOutDueStepsInOrderAndHoldsShotsUntilIdle) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parseScript("10 char a\n20 shot x.png\n20 char b\n30 quit\n", steps, error));
    ScriptPlayer player;
    player.load(steps);
    ScriptStep s;
    // Gives the first step's own time, 10, not a delay from now.
    EXPECT_EQ(player.nextAt(), 10u);
    EXPECT_FALSE(player.take(9, false, s));
    // At 25 the steps for 10 and 20 are all due, yet each call hands out just one, the earliest.
    ASSERT_TRUE(player.take(25, false, s));
    EXPECT_EQ(s.event.ch, 'a');
    // The shot blocks what follows it until the loop is idle.
    EXPECT_FALSE(player.take(25, false, s));
    ASSERT_TRUE(player.take(25, true, s));
    EXPECT_EQ(s.kind, ScriptStep::Shot);
    // due takes no idle flag. With the shot gone, 'b' from time 20 is next and comes at once.
    ASSERT_TRUE(player.due(25, s));
    EXPECT_EQ(s.event.ch, 'b');
    EXPECT_FALSE(player.due(29, s));
    // However late the call, a step is still handed out and not dropped.
    ASSERT_TRUE(player.due(1000, s));
    EXPECT_EQ(s.kind, ScriptStep::Quit);
    EXPECT_TRUE(player.done());
    // With no steps left the next time is the largest value, not zero, which would read as already
    // due.
    EXPECT_EQ(player.nextAt(), UINT32_MAX);
}

}  // namespace
