// The modern terminal's screen on recorded output of real programs: at
// points through each stream the 24 x 80 grid of characters, bold,
// reverse, underline and blink equals what a reference libvterm screen shows for the same bytes,
// however the stream is cut into reads; what should not show, does not;
// and nothing beeps but a BEL of its own.
#include <gtest/gtest.h>
#include <vterm.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "link/vtemu.h"
#include "link/vtmodern.h"
#include "support/headless.h"

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QBX_SOURCE_DIR) + "/tests/terminal/streams/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AppendUtf8(std::string& out, uint32_t ch) {
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | ch >> 6);
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xE0 | ch >> 12);
        out += char(0x80 | (ch >> 6 & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

std::string ViewRow(int row) {
    std::string s;
    for (int c = 0; c < NUM_COLUMNS; ++c) AppendUtf8(s, VmViewCell(row, c).ch);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string ViewScreen() {
    std::string s;
    for (int r = 0; r < NUM_ROWS; ++r) s += ViewRow(r) + "\n";
    return s;
}

size_t FirstString(const std::string& s) {
    size_t first = std::string::npos;
    for (const char* start : {"\x1b_", "\x1b^", "\x1bX"}) first = std::min(first, s.find(start));
    return first;
}

// The screen a plain libvterm terminal of the same size and modes shows.
class Reference {
public:
    Reference() : vt_(vterm_new(NUM_ROWS, NUM_COLUMNS)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~Reference() { vterm_free(vt_); }
    // The library of this version prints the text of application program
    // command, privacy message and start-of-string strings, which a terminal
    // swallows (as the modern one does): they are cut out here first.
    void feed(const uint8_t* p, size_t n) {
        std::string s(reinterpret_cast<const char*>(p), n);
        for (size_t at; (at = FirstString(s)) != std::string::npos;) s.erase(at, s.find("\x1b\\", at + 2) + 2 - at);
        vterm_input_write(vt_, s.data(), s.size());
    }
    VmCell cell(int row, int column) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        const uint32_t ch = c.chars[0] == 0 || c.chars[0] == 0xFFFFFFFFu ? ' ' : c.chars[0];
        const uint8_t attrs = uint8_t((c.attrs.bold ? VmBold : 0) | (c.attrs.reverse ? VmReverse : 0) |
                                      (c.attrs.underline ? VmUnderline : 0) | (c.attrs.blink ? VmBlink : 0));
        return {ch, attrs, VmLine::Single, VmDefaultColor, VmDefaultColor};
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// Cells of the modern terminal's view that differ from the reference, listed for the failure message.
std::string Differences(const Reference& ref) {
    std::string out;
    for (int r = 0; r < NUM_ROWS; ++r)
        for (int c = 0; c < NUM_COLUMNS; ++c) {
            const VmCell got = VmViewCell(r, c), want = ref.cell(r, c);
            if (got.ch == want.ch && got.attrs == want.attrs) continue;
            // Streamed: GCC 12 at -O3 takes "(" + string for an overlapping copy.
            std::ostringstream line;
            line << "(" << r << "," << c << ") got U+" << got.ch << "/" << int(got.attrs) << " want U+" << want.ch << "/"
                 << int(want.attrs) << "\n";
            out += line.str();
        }
    return out;
}

struct StreamCase {
    const char* name;
    int beeps;                         // BELs of the stream's own, outside any string
    std::vector<std::string> shown;    // texts some row of the final screen holds
    std::vector<std::string> hidden;   // texts no row holds at any point
};

void PrintTo(const StreamCase& sc, std::ostream* os) { *os << sc.name; }

// Sequences and strings that a terminal swallows; seen on a screen they are stray characters.
const std::vector<std::string> Stray = {"[?", "\x1b", "]0;", "2004", "title", "(B", "(0"};

class Streams : public ::testing::TestWithParam<StreamCase> {
protected:
    void ExpectNothingStray(const StreamCase& sc, size_t at) {
        const std::string screen = ViewScreen();
        for (const std::vector<std::string>* texts : {&Stray, &sc.hidden})
            for (const std::string& s : *texts)
                EXPECT_EQ(screen.find(s), std::string::npos) << s << " at " << at << "\n" << screen;
    }
    qbxtest::HeadlessSession session_;
};

// The modern terminal takes reads of one byte, seven and a whole receive
// buffer, so sequences, UTF-8 characters and strings are cut everywhere;
// the reference takes each stretch between two checkpoints whole.
TEST_P(Streams, ScreenMatchesTheReferenceThroughout) {
    const StreamCase& sc = GetParam();
    const std::vector<uint8_t> bytes = Fixture(sc.name);
    ASSERT_FALSE(bytes.empty()) << sc.name;
    for (const size_t read : {size_t(1), size_t(7), size_t(4096)}) {
        SCOPED_TRACE("reads of " + std::to_string(read));
        VmInit();
        session_.host().beeps = 0;
        Reference ref;
        constexpr size_t Checkpoint = 350;
        for (size_t at = 0; at < bytes.size();) {
            const size_t stop = std::min(at + Checkpoint, bytes.size());
            ref.feed(bytes.data() + at, stop - at);
            for (; at < stop; at += std::min(read, stop - at))
                VmProcess(bytes.data() + at, int16_t(std::min(read, stop - at)));
            ASSERT_EQ(Differences(ref), "") << sc.name << " after " << at << " bytes\n" << ViewScreen();
            ExpectNothingStray(sc, at);
        }
        const std::string screen = ViewScreen();
        for (const std::string& s : sc.shown) EXPECT_NE(screen.find(s), std::string::npos) << s << "\n" << screen;
        EXPECT_EQ(session_.host().beeps, sc.beeps);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, Streams,
    ::testing::Values(
        // Prompts with a title and bracketed paste; a command line and an output line longer than the screen wrap.
        StreamCase{"bash_session", 0,
                   {"root@host:/usr$ echo one two three\none two three\n",
                    std::string(80, 'x') + "\n" + std::string(20, 'x') + " and more\n", "share  src\n"},
                   {"demo"}},
        StreamCase{"top", 0, {}, {}},
        StreamCase{"less", 1, {}, {}},
        StreamCase{"vim", 0, {}, {}},
        // The line-drawing set, a scroll region, insert and delete of characters and lines.
        StreamCase{"line_drawing", 0, {"┌────┬────┐\n│ ab  │    │\n└────┴────┘\n"}, {"lqq", "mqq"}},
        // A wide character's second cell is blank.
        StreamCase{"utf8", 0, {"café naïve über\n✓ check αβγ 中 文  end\n┌─┐\n└─┘\nbold reverse\n"}, {}},
        // Titles, a hyperlink, device control and private strings, private modes; a BEL of its own.
        StreamCase{"osc_and_modes", 1, {"link\nvisible\n"}, {"hidden", "example", "#0;2"}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// A fresh screen given the bytes in reads of the given size.
void FeedInReads(const std::string& s, size_t read) {
    VmInit();
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t at = 0; at < s.size(); at += read) VmProcess(bytes + at, int16_t(std::min(read, s.size() - at)));
}

// Malformed UTF-8 shows as U+FFFD, one for a character cut short, however
// the bytes are cut into reads, and moves the cursor one cell for each.
TEST(ModernText, MalformedUtf8ShowsReplacementCharacters) {
    struct Case {
        std::string bytes, shown;
    };
    const Case cases[] = {
        {"a\x94" "b", "a\uFFFDb"},        // a stray continuation byte
        {"a\xc2\x9c" "b", "a\uFFFDb"},    // a C1 control written as a character
        {"\xc3(x", "\uFFFD(x"},            // a lead without its continuation
        {"\xe2\x94x", "\uFFFDx"},          // a three-byte character cut short
        {"\xf4\x8f\xbfx", "\uFFFDx"},      // a four-byte one, of the last lead
        {"\xc0\xafz", "\uFFFD\uFFFDz"},    // an overlong form
        {"\xf8\x88\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // past Unicode's range
        {"\xe2\x9c\x93\xc3\xa9", "\u2713\u00e9"},  // well-formed, for contrast
    };
    for (const Case& c : cases) {
        for (const size_t read : {size_t(1), c.bytes.size()}) {
            SCOPED_TRACE(c.shown + " in reads of " + std::to_string(read));
            FeedInReads(c.bytes, read);
            VmProcess(reinterpret_cast<const uint8_t*>("\r\n"), 2);  // ends a character left open
            EXPECT_EQ(ViewRow(0), c.shown);
        }
    }
}

// A read that ends inside a character shows it once the rest comes; a byte
// that begins none shows as U+FFFD at once.
TEST(ModernText, ACharacterCutByAReadWaitsForItsRestAndNothingElseWaits) {
    struct Case {
        std::string bytes, shownAtOnce, rest, shown;
    };
    const Case cases[] = {
        {"a\xc2", "a", "\xa9", "a\u00a9"},
        {"a\xe2\x9c", "a", "\x93", "a\u2713"},
        {"a\xf4\x8f\xbf", "a", "x", "a\uFFFDx"},  // the last lead, its character cut short after all
        {"a\xc1", "a\uFFFD", "\xbf", "a\uFFFD\uFFFD"},  // the lead of an overlong form
        {"a\xf5", "a\uFFFD", "x", "a\uFFFDx"},  // past Unicode's range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        FeedInReads(c.bytes, c.bytes.size());
        EXPECT_EQ(ViewRow(0), c.shownAtOnce);
        VmProcess(reinterpret_cast<const uint8_t*>(c.rest.data()), int16_t(c.rest.size()));
        EXPECT_EQ(ViewRow(0), c.shown);
    }
}

// The selection's text, dragged either way: its cells in reading order from
// the first up to the last, as UTF-8 of each length; rows lose their
// trailing blanks, and a column past either side of a row is that side.
TEST(ModernText, SelectedTextIsTheCellsBetweenAsUtf8) {
    struct Case {
        int fromRow, fromColumn, toRow, toColumn;
        std::string text;
    };
    const Case cases[] = {
        {0, 0, 1, 4, "\u00e9\u07ff\u20ac\U00010348 x\nnext"},
        {1, 4, 0, 0, "\u00e9\u07ff\u20ac\U00010348 x\nnext"},
        {0, -3, 0, 2, "\u00e9\u07ff"},
        {0, 3, 1, 99, "\U00010348 x\nnext line"},
    };
    FeedInReads("\u00e9\u07ff\u20ac\U00010348 x  \r\nnext line", 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VmSelect(c.fromRow, c.fromColumn, c.toRow, c.toColumn);
        EXPECT_EQ(VmSelectedText(), c.text);
    }
}

// A control string ends at BEL or ESC \, or is cancelled by CAN or SUB (as
// the console does when the line drops); what follows shows.
TEST(ModernText, ControlStringsEndOrAreCancelled) {
    struct Case {
        std::string bytes, shown;
    };
    const Case cases[] = {
        {"\x1b]0;title\x07" "after", "after"},
        {"\x1b]0;title\x1b\\" "after", "after"},
        {"\x1b]0;title\x18" "after", "after"},
        {"\x1b_apc text\x1a" "after", "after"},
        {"\x1bP1$r text\x1b" "[1mafter", "after"},  // an ESC before anything else starts a sequence
        {"\x1b]0;unended", ""},
        {"\x1b]0;title\x1b", ""},
        {"\x1b\x7f_apc text\x07" "after", "after"},  // DEL after the ESC
        {"ab\x1b\x1b]0;t\x07" "cd", "abcd"},          // an ESC left open before it
    };
    for (const Case& c : cases) {
        for (const size_t read : {size_t(1), c.bytes.size()}) {
            SCOPED_TRACE(c.bytes + " in reads of " + std::to_string(read));
            FeedInReads(c.bytes, read);
            EXPECT_EQ(ViewRow(0), c.shown);
        }
    }
}

// The repeat sequence repeats the character left of the cursor, as far as the
// line goes; with none there it does nothing (and the library on its own would hang).
TEST(ModernText, RepeatRepeatsThePreviousCharacter) {
    struct Case {
        std::string bytes, shown;
    };
    const Case cases[] = {
        {"ab\x1b[3b", "abbbb"},
        {"a\x1b[b" "c", "aac"},
        {"\x1b[b" "x", "x"},
        {" \r\xcc\x81\x1b[5b" "x", "x"},
        {"\xe4\xb8\xad\x1b[2b", "\u4e2d \u4e2d \u4e2d"},
        {"\x1b[78Cxy\x1b[9b", std::string(78, ' ') + "xy"},
        {"ab\x1b[1\x1b[2b", "abbb"},  // an ESC ends the sequence before it
        // What the library passes over inside the parameters: NUL, DEL, a
        // sub-parameter, a control character it acts on first; with no
        // character before, each would hang it.
        {std::string("\x1b[\x00" "3b" "x", 6), "x"},
        {"\x1b[2\x7f" "b" "x", "x"},
        {"\x1b[2:5b" "x", "x"},
        {"\x1b[1\x08" "b" "x", "x"},
        // ... and between the ESC and its bracket: controls, a character, a
        // stray byte, an intermediate.
        {std::string("\x1b\x00\x00[\x00" "2b" "x", 8), "x"},
        {"\x1b\x08[1b" "x", "x"},
        {"\x1b\xc3\xa9[2b" "x", "x"},
        {"\x1b\xab[2b" "x", "x"},
        {"ab\r\x1b\xe2\x80\xa6[2b", "ab"},  // a character with a 0x80 among its bytes
        {"\x1b([2b" "x", "x"},
        // The count is the first number, whatever lies within it.
        {std::string("a\x1b[\x00" "2b", 6), "aaa"},
        {"a\x1b[2:5b", "aaa"},
        {"a\x1b[?25ha\x1b[1;1Hz", "za"},  // other sequences pass as they are
    };
    for (const Case& c : cases) {
        for (const size_t read : {size_t(1), size_t(2), c.bytes.size()}) {
            SCOPED_TRACE(c.bytes + " in reads of " + std::to_string(read));
            FeedInReads(c.bytes, read);
            EXPECT_EQ(ViewRow(0), c.shown);
        }
    }
}

}  // namespace

namespace {

// A string sequence cut short by ESC and NUL at the very end of a read: the
// library must not read past the read (the sanitizer build sees it), and
// the terminal goes on.
TEST(ModernTerminal, StringCutAtTheEndOfAReadIsNotReadPast) {
    VmInit();
    const std::vector<uint8_t> read{0x1B, ']', 0x1B, 0x00, '\\'};
    VmProcess(read.data(), int16_t(read.size()));
    const uint8_t text[] = {'o', 'k'};
    VmProcess(text, int16_t(sizeof text));
    EXPECT_NE(ViewRow(0).find("ok"), std::string::npos) << ViewRow(0);
}

// Control sequences with more parameters than the library's table holds,
// cut anywhere by reads: the first sixteen act, the rest are dropped.
TEST(ModernTerminal, ParametersPastTheSixteenthAreDropped) {
    std::string many = "\x1b[1";
    for (int i = 0; i < 40; ++i) many += ";1";
    many += std::string("m\x1b\0[?1", 6);  // the NUL after the ESC is passed over
    for (int i = 0; i < 40; ++i) many += ":2";
    many += "h\x1b[3;5Hok";
    for (const size_t read : {size_t(1), size_t(7), many.size()}) {
        SCOPED_TRACE(read);
        VmInit();
        for (size_t at = 0; at < many.size(); at += read) {
            const std::vector<uint8_t> part(many.begin() + long(at), many.begin() + long(std::min(many.size(), at + read)));
            VmProcess(part.data(), int16_t(part.size()));
        }
        EXPECT_EQ(ViewRow(2), "    ok") << "the sequence after them still moves the cursor";
        EXPECT_EQ(VmViewCell(2, 4).attrs & VmBold, VmBold) << "the first parameter took effect";
    }
    // A sequence cancelled past its sixteenth parameter: the digits after it are text.
    VmInit();
    const std::string cancelled = "\x1b[" + std::string(20, ';') + "\x18" "42";
    VmProcess(reinterpret_cast<const uint8_t*>(cancelled.data()), int16_t(cancelled.size()));
    EXPECT_EQ(ViewRow(0), "42");
}

}  // namespace
