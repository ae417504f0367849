// The console window on the headless screen: its size, typing, focus and
// caret, the drawn terminal screen, and a real shell at the far end of the
// client's serial port (a pseudo-terminal).
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "link/console.h"
#include "link/serial.h"
#include "link/vtemu.h"
#include "link/vtkeys.h"
#include "link/vtmodern.h"
#include "platform/comm.h"
#include "platform/host.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "support/client/graphics.h"
#include "support/events.h"
#include "support/headless.h"
#include "support/pty.h"

namespace {

constexpr plat::Color White = 0xFFFFFF;

int32_t TestMainProc(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    return plat::defWindowProc(wnd, msg, wParam, lParam);
}

void RegisterClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::WndClass main;
    main.name = "TerminalTestMainClass";
    main.proc = TestMainProc;
    main.background = plat::stockBrush(plat::Stock::LightGreyBrush);
    plat::registerClass(main);
    plat::WndClass console;
    console.name = "QuillbexConsoleClass";
    console.proc = CONSOLEWNDPROC;
    console.background = plat::stockBrush(plat::Stock::WhiteBrush);
    plat::registerClass(console);
}

struct Cell {
    int w = 0, h = 0;
};

Cell ConsoleCell() {
    plat::Dc* dc = plat::getDc(nullptr);
    plat::Font* previous = plat::selectFont(dc, hfntCourierNew9);
    const plat::TextMetrics tm = plat::textMetrics(dc);
    plat::selectFont(dc, previous);
    plat::releaseDc(nullptr, dc);
    return {tm.aveCharWidth, tm.height + tm.externalLeading};
}

// The text as the console font draws it by itself, black on white.
plat::Surface Rendered(const std::string& text) {
    plat::Dc* screenDc = plat::getDc(nullptr);
    plat::Dc* mem = plat::createMemoryDc(screenDc);
    plat::Font* previousFont = plat::selectFont(mem, hfntCourierNew9);
    const plat::Size size = plat::textExtent(mem, text.data(), int(text.size()));
    plat::Bitmap* bm = plat::createCompatibleBitmap(screenDc, size.cx, size.cy);
    plat::Bitmap* previousBm = plat::selectBitmap(mem, bm);
    plat::textOut(mem, 0, 0, text.data(), int(text.size()));
    plat::Surface copy = *plat::dcSurface(mem);
    plat::selectBitmap(mem, previousBm);
    plat::selectFont(mem, previousFont);
    plat::deleteBitmap(bm);
    plat::deleteDc(mem);
    plat::releaseDc(nullptr, screenDc);
    return copy;
}

// Pixels of the screen at (x, y) that differ from the reference picture.
int Mismatches(const plat::Surface& screen, int x, int y, const plat::Surface& ref) {
    int bad = 0;
    for (int j = 0; j < ref.height; ++j)
        for (int i = 0; i < ref.width; ++i) bad += screen.at(x + i, y + j) != ref.at(i, j);
    return bad;
}

// Non-white pixels of r, leaving out those of the rectangle skip.
int NonWhite(const plat::Surface& screen, const plat::Rect& r, const plat::Rect& skip = {}) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += screen.at(x, y) != White && !skip.contains(x, y);
    return n;
}

std::string Row(int16_t r) { return std::string(VtRowForTest(r), NUM_COLUMNS); }

std::string Trimmed(int16_t r) {
    std::string s = Row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses();
        qbxtest::loadClientGraphics();
        ASSERT_TRUE(line_.ok());
        plat::setPortDevice("COM1", PortDevice().c_str());
        options.comPort = 0;
        SerialOpen();
        ASSERT_GE(idModemDev, 0);
        main_ = plat::createWindow("TerminalTestMainClass", "Quillbex", plat::StyleVisible, 0, 0, plat::ScreenWidth,
                                   plat::ScreenHeight, nullptr, nullptr, nullptr);
        other_ = plat::createWindow("TerminalTestMainClass", "", plat::StyleChild | plat::StyleVisible, 0, 0, 300,
                                    200, main_, nullptr, nullptr);
        console_ = plat::createWindow("QuillbexConsoleClass", "", plat::StyleChild | plat::StyleBorder, 3, 1, 570,
                                      384, main_, nullptr, nullptr);
        ASSERT_NE(console_, nullptr);
        plat::showWindow(console_, plat::Show::Show);
        plat::raiseWindow(console_);
        plat::setFocus(console_);
        cell_ = ConsoleCell();
        qbxtest::pumpMessages();
    }
    void TearDown() override {
        SerialClose();
        plat::destroyWindow(main_);
        qbxtest::pumpMessages();
    }

    // The client's port: by default the slave of a pseudo-terminal whose master the test holds.
    virtual std::string PortDevice() { return line_.slavePath(); }
    void Insert(const std::string& s) {
        InsertConsole(reinterpret_cast<const uint8_t*>(s.data()), int16_t(s.size()));
        qbxtest::pumpMessages();
    }
    void Type(const std::string& s) {
        session_.type(s);
        qbxtest::pumpMessages();
    }
    void Key(uint16_t key) {
        session_.key(key);
        qbxtest::pumpMessages();
    }
    const plat::Surface& Screen() {
        plat::composeScreen();
        return plat::screen();
    }
    // Screen position of a point of the console's client area.
    plat::Point At(int x, int y) { return plat::clientToScreen(console_, plat::Point{x, y}); }
    plat::Point TextCell(int row, int column) { return At(5 + (4 + column) * cell_.w, 5 + row * cell_.h); }
    int RowMismatches(int row, const std::string& text) {
        const plat::Point p = TextCell(row, 0);
        return Mismatches(Screen(), p.x, p.y, Rendered(text));
    }
    // Has the console take what the port received, as the idle poll does,
    // until done holds or five seconds pass.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            const int16_t n = SerialPoll();
            if (n > 0) InsertConsole(inbuf, n);
            if (n <= 0) poll(nullptr, 0, 10);
            qbxtest::pumpMessages();
        }
        return true;
    }

    qbxtest::HeadlessSession session_;
    qbxtest::PtyPair line_;
    plat::Wnd* main_ = nullptr;
    plat::Wnd* other_ = nullptr;
    plat::Wnd* console_ = nullptr;
    Cell cell_;
};

TEST_F(Console, SizedFromItsFontAtTheTopLeft) {
    ASSERT_GT(cell_.w, 0);
    ASSERT_GT(cell_.h, 0);
    const plat::Rect r = plat::windowRect(console_);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.width(), 85 * cell_.w + 10);
    EXPECT_EQ(r.height(), 26 * cell_.h + 10);
    std::printf("console cell %dx%d, window %dx%d\n", cell_.w, cell_.h, r.width(), r.height());
}

TEST_F(Console, TypedCharactersGoOutAsOneByteEachWithoutEcho) {
    Type("a");
    EXPECT_EQ(line_.read(1, 2000), (std::vector<uint8_t>{0x61}));
    EXPECT_EQ(Trimmed(0), "");

    for (uint16_t key : {plat::KeyBack, plat::KeyReturn, plat::KeyEscape, plat::KeyTab, plat::KeyLeft,
                         plat::KeyDelete, plat::KeyF1, plat::KeyUp})
        Key(key);
    EXPECT_EQ(line_.read(4, 2000), (std::vector<uint8_t>{0x08, 0x0D, 0x1B, 0x09}));
    EXPECT_TRUE(line_.drain(100).empty());
    EXPECT_EQ(VtCursorForTest().column, 0);
}

TEST_F(Console, ClickTakesTheFocusAndTheCaretFollowsTheCursor) {
    plat::raiseWindow(other_);
    plat::setFocus(other_);
    qbxtest::pumpMessages();
    const plat::Point overlap = At(10, 10);
    ASSERT_EQ(plat::windowAt(overlap.x, overlap.y), other_);
    Insert("\x1b[3;11H");
    const plat::Point inside = At(400, 300);
    session_.click(inside.x, inside.y);
    qbxtest::pumpMessages();
    EXPECT_EQ(plat::focusWindow(), console_);
    EXPECT_EQ(plat::windowAt(overlap.x, overlap.y), console_);

    Insert("x");  // the next repaint puts the caret on the cursor, row 2, column 11
    const plat::Point caret = plat::caretPos();
    EXPECT_EQ(caret.x, 5 + (4 + 11) * cell_.w);
    EXPECT_EQ(caret.y, 5 + 2 * cell_.h);

    // The caret's set pixels invert what the console drew beneath it.
    const plat::Surface& screen = Screen();
    const plat::Point p = At(caret.x, caret.y);
    int inverted = 0, set = 0;
    for (int y = 0; y < hbmCaret->surface.height; ++y)
        for (int x = 0; x < hbmCaret->surface.width; ++x) {
            if (hbmCaret->surface.at(x, y) != White) continue;
            ++set;
            inverted += screen.at(p.x + x, p.y + y) == 0x000000;
        }
    EXPECT_GT(set, 0);
    EXPECT_EQ(inverted, set);  // over a blank cell: white turned black
}

// The caret leaves the screen with the focus; with the focus back it waits
// out of the window until a repaint puts it on the cursor.
TEST_F(Console, TheCaretGoesWithTheFocus) {
    Insert("\x1b[3;11H");
    const plat::Point caret = At(plat::caretPos().x, plat::caretPos().y);
    const plat::Rect cell{caret.x, caret.y, caret.x + hbmCaret->surface.width, caret.y + hbmCaret->surface.height};
    ASSERT_GT(NonWhite(Screen(), cell), 0) << "the caret shows over the blank cell";
    plat::setFocus(other_);
    qbxtest::pumpMessages();
    EXPECT_EQ(NonWhite(Screen(), cell), 0);

    plat::setFocus(console_);
    const plat::Point p = plat::caretPos();
    EXPECT_FALSE(plat::clientRect(console_).contains(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(Console, DrawsRowLabelsTextAndStatusLine) {
    Insert("first line\r\n\x1b[24;1Hbottom\n");  // the LF on row 23 scrolls once
    EXPECT_EQ(Trimmed(0), "");
    EXPECT_EQ(Trimmed(22), "bottom");

    for (int r = 0; r < NUM_ROWS; ++r) {
        char label[4];
        std::snprintf(label, sizeof label, "%03d", (r + 1) % NUM_ROWS);
        const plat::Point p = At(5, 5 + r * cell_.h);
        EXPECT_EQ(Mismatches(Screen(), p.x, p.y, Rendered(label)), 0) << "label of row " << r;
    }
    EXPECT_EQ(RowMismatches(22, "bottom"), 0);
    EXPECT_EQ(RowMismatches(0, std::string(NUM_COLUMNS, ' ')), 0);

    const std::string status = "Row=23, Column=6, State=1, Last Char=10, Count=26";
    const plat::Point s = At(5, 24 * cell_.h + cell_.h / 2);
    EXPECT_EQ(Mismatches(Screen(), s.x, s.y, Rendered(status + std::string(NUM_COLUMNS - status.size(), '-'))), 0);
}

TEST_F(Console, ResetRepaintsFromScratch) {
    Insert("keep me");
    // Scribble over the console's own pixels; only an erasing repaint restores them.
    plat::Dc* dc = plat::getDc(console_);
    plat::fillRect(dc, plat::clientRect(console_), plat::stockBrush(plat::Stock::BlackBrush));
    plat::releaseDc(console_, dc);
    ResetConsole();
    qbxtest::pumpMessages();
    EXPECT_EQ(RowMismatches(0, "keep me"), 0);
    const plat::Rect client = plat::clientRect(console_);
    const plat::Point o = At(0, 0);
    EXPECT_EQ(NonWhite(Screen(), {o.x + client.right - 4, o.y, o.x + client.right, o.y + client.bottom}), 0);
}

// The far end of the port is an interactive shell on the pseudo-terminal
// whose master is the line, its terminal set up as a login would leave it.
class ConsoleWithShell : public Console {
protected:
    std::string PortDevice() override {
        return "exec:stty sane rows 24 cols 80; TERM=vt100 PS1='$ ' ENV= exec sh -i";
    }
};

TEST_F(ConsoleWithShell, EchoAndClearThroughTheConsole) {
    ASSERT_TRUE(RunUntil([] { return Trimmed(0) == "$"; })) << Row(0);

    Type("echo hello");
    Key(plat::KeyReturn);
    ASSERT_TRUE(RunUntil([] { return Trimmed(2) == "$"; })) << Row(0) << "\n" << Row(1) << "\n" << Row(2);
    EXPECT_EQ(Trimmed(0), "$ echo hello");
    EXPECT_EQ(Trimmed(1), "hello");
    EXPECT_EQ(VtCursorForTest().row, 2);
    EXPECT_EQ(VtCursorForTest().column, 2);
    EXPECT_EQ(RowMismatches(0, Row(0)), 0);
    EXPECT_EQ(RowMismatches(1, Row(1)), 0);
    const std::string shot = std::string(QBX_BIN_DIR) + "/terminal_echo.png";
    EXPECT_TRUE(plat::saveScreenshot(shot.c_str()));

    Type("clear");
    Key(plat::KeyReturn);
    ASSERT_TRUE(RunUntil([] { return Trimmed(0) == "$" && Trimmed(1).empty() && VtCursorForTest().row == 0; }))
        << Row(0) << "\n" << Row(1);
    for (int16_t r = 1; r < NUM_ROWS; ++r) EXPECT_EQ(Trimmed(r), "") << r;
    EXPECT_EQ(RowMismatches(0, "$ "), 0);
    const plat::Point caret = plat::caretPos();
    EXPECT_EQ(caret.x, 5 + (4 + 2) * cell_.w);
    EXPECT_EQ(caret.y, 5);
    // Everything below the prompt is blank but for the caret, which may be taller than a line.
    const plat::Point a = TextCell(1, 0), b = TextCell(NUM_ROWS, NUM_COLUMNS), c = At(caret.x, caret.y);
    const plat::Rect caretRect{c.x, c.y, c.x + hbmCaret->surface.width, c.y + hbmCaret->surface.height};
    EXPECT_EQ(NonWhite(Screen(), {a.x, a.y, b.x, b.y}, caretRect), 0);
    EXPECT_TRUE(plat::saveScreenshot((std::string(QBX_BIN_DIR) + "/terminal_clear.png").c_str()));
}

}  // namespace

// The same console with the modern terminal, as the program's defaults choose it.
class ModernConsole : public Console {
protected:
    void SetUp() override {
        terminalOptions = {TerminalMode::Modern, 0x7F};
        Console::SetUp();
    }
    void TearDown() override {
        Console::TearDown();
        terminalOptions = {TerminalMode::Classic, 0x7F};
    }
    void KeyWith(uint16_t key, bool shift, bool ctrl) {
        session_.key(key, false, ctrl, shift);
        qbxtest::pumpMessages();
    }
    void Mouse(plat::HostEvent::Type type, plat::Point p, uint8_t button = 0) {
        session_.push(qbxtest::mouseEvent(type, p.x, p.y, button));
        qbxtest::pumpMessages();
    }
    std::string Sent(size_t n) {
        const std::vector<uint8_t> got = line_.read(n, 2000);
        return std::string(got.begin(), got.end());
    }
    std::string ViewRow(int row) {
        std::string s;
        for (int c = 0; c < NUM_COLUMNS; ++c) s += char(VmViewCell(row, c).ch);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Black pixels of one text cell as drawn on the screen.
    int InkIn(int row, int column) {
        const plat::Point p = TextCell(row, column);
        int n = 0;
        for (int y = 0; y < cell_.h; ++y)
            for (int x = 0; x < cell_.w; ++x) n += Screen().at(p.x + x, p.y + y) == 0x000000;
        return n;
    }
};

TEST_F(Console, ClassicNeverAnswersAndBeepsOnModes) {
    Insert("\x1b[6n\x1b[c\x1b[?2004h");
    EXPECT_TRUE(line_.drain(200).empty());
    EXPECT_EQ(session_.host().beeps, 1);
}

TEST_F(ModernConsole, AnswersCursorPositionAndDeviceAttributesOnTheLine) {
    Insert("\x1b[5;10H\x1b[6n");
    EXPECT_EQ(Sent(7), "\x1b[5;10R");
    Insert("\x1b[c");
    EXPECT_EQ(Sent(7), "\x1b[?1;2c");  // a VT100 with advanced video
    // Nothing of either shows, and private modes, titles and the like neither show nor beep.
    Insert("\x1b[?2004h\x1b]0;title\x07\x1b[?25l\x1b[?25h\x1b[?1049h\x1b[?1049l");
    EXPECT_EQ(ViewRow(4), "");
    EXPECT_EQ(session_.host().beeps, 0);
    Insert("\x07");
    EXPECT_EQ(session_.host().beeps, 1);
}

struct KeyCase {
    uint16_t key;
    bool shift, ctrl;
    const char* sent;
};

TEST_F(ModernConsole, KeysSendWhatAnXtermSends) {
    const KeyCase cases[] = {
        {plat::KeyUp, false, false, "\x1b[A"},       {plat::KeyDown, false, false, "\x1b[B"},
        {plat::KeyRight, false, false, "\x1b[C"},    {plat::KeyLeft, false, false, "\x1b[D"},
        {plat::KeyHome, false, false, "\x1b[H"},     {plat::KeyEnd, false, false, "\x1b[F"},
        {plat::KeyPageUp, false, false, "\x1b[5~"},  {plat::KeyPageDown, false, false, "\x1b[6~"},
        {plat::KeyInsert, false, false, "\x1b[2~"},  {plat::KeyDelete, false, false, "\x1b[3~"},
        {plat::KeyF1, false, false, "\x1bOP"},       {plat::KeyF1 + 3, false, false, "\x1bOS"},
        {plat::KeyF1 + 4, false, false, "\x1b[15~"}, {plat::KeyF1 + 11, false, false, "\x1b[24~"},
        {plat::KeyRight, false, true, "\x1b[1;5C"},  {plat::KeyBack, false, false, "\x7f"},
        {'H', false, true, "\x08"},                  {plat::KeyReturn, false, false, "\r"},
        {plat::KeyTab, false, false, "\t"},          {plat::KeyEscape, false, false, "\x1b"},
    };
    for (const KeyCase& k : cases) {
        KeyWith(k.key, k.shift, k.ctrl);
        EXPECT_EQ(Sent(std::strlen(k.sent)), k.sent) << "key " << k.key;
    }
    Type("a");
    EXPECT_EQ(Sent(1), "a");
    EXPECT_TRUE(line_.drain(100).empty());

    // Application cursor mode, as full-screen programs set it.
    Insert("\x1b[?1h");
    KeyWith(plat::KeyUp, false, false);
    EXPECT_EQ(Sent(3), "\x1bOA");
    terminalOptions.backspace = 0x08;
    KeyWith(plat::KeyBack, false, false);
    EXPECT_EQ(Sent(1), "\x08");
}

// The browser's terminal sends these keys from a table of its own: the
// library agrees on every key, modifier and cursor mode.
TEST_F(ModernConsole, KeyTableSendsWhatTheLibrarySends) {
    std::vector<uint16_t> keys = {plat::KeyUp,     plat::KeyDown,     plat::KeyLeft,   plat::KeyRight,
                                  plat::KeyHome,   plat::KeyEnd,      plat::KeyPageUp, plat::KeyPageDown,
                                  plat::KeyInsert, plat::KeyDelete};
    for (int f = 0; f < 12; ++f) keys.push_back(uint16_t(plat::KeyF1 + f));
    for (const bool application : {false, true}) {
        Insert(application ? "\x1b[?1h" : "\x1b[?1l");
        for (const uint16_t key : keys)
            for (const int mods : {0, 1, 2, 3}) {
                const bool shift = mods & 1, ctrl = mods & 2;
                const std::string want = XtermKeyBytes(TermKeyOf(key), shift, ctrl, application);
                ASSERT_FALSE(want.empty()) << "key " << key;
                ASSERT_TRUE(VmKey(key, shift, ctrl));
                EXPECT_EQ(Sent(want.size()), want) << "key " << key << " shift " << shift << " ctrl " << ctrl
                                                   << " application " << application;
            }
    }
    EXPECT_TRUE(line_.drain(100).empty());
    EXPECT_EQ(TermKeyOf(plat::KeyReturn), TermKey::None);
}

TEST_F(ModernConsole, ScrollbackKeepsAThousandLinesAndInputReturnsToTheScreen) {
    std::string lines;
    for (int i = 1; i <= 1100; ++i) lines += "line " + std::to_string(i) + "\r\n";
    for (size_t at = 0; at < lines.size(); at += 4000) Insert(lines.substr(at, 4000));
    EXPECT_EQ(ViewRow(0), "line 1078");
    EXPECT_EQ(VmScrollbackCount(), VM_SCROLLBACK_LINES);

    KeyWith(plat::KeyPageUp, true, false);
    EXPECT_EQ(VmViewOffset(), NUM_ROWS);
    EXPECT_EQ(ViewRow(0), "line 1054");
    EXPECT_EQ(ViewRow(23), "line 1077");
    EXPECT_EQ(RowMismatches(0, "line 1054"), 0);
    const std::string status = "Scrolled back 24 of 1000 lines (Shift+PgDn)";
    const plat::Point s = At(5, 24 * cell_.h + cell_.h / 2);
    EXPECT_EQ(Mismatches(Screen(), s.x, s.y, Rendered(status + std::string(NUM_COLUMNS - status.size(), '-'))), 0);
    EXPECT_TRUE(line_.drain(100).empty());  // scrolling the view sends nothing

    for (int i = 0; i < 50; ++i) KeyWith(plat::KeyPageUp, true, false);
    EXPECT_EQ(ViewRow(0), "line 78");  // the oldest line kept
    KeyWith(plat::KeyPageDown, true, false);
    EXPECT_EQ(ViewRow(0), "line 102");

    Type("x");
    EXPECT_EQ(Sent(1), "x");
    EXPECT_EQ(VmViewOffset(), 0);
    EXPECT_EQ(ViewRow(0), "line 1078");
}

TEST_F(ModernConsole, DraggingSelectsCopiesAndTheMiddleButtonPastes) {
    Insert("hello world\r\nsecond line");
    const plat::Point from = TextCell(0, 6), to = TextCell(1, 6);
    Mouse(plat::HostEvent::MouseDown, {from.x + 1, from.y + 2});
    Mouse(plat::HostEvent::MouseMove, {to.x + 1, to.y + 2});
    EXPECT_GT(InkIn(0, 7), cell_.w * cell_.h / 2);  // selected: drawn reversed
    EXPECT_LT(InkIn(0, 4), cell_.w * cell_.h / 2);
    Mouse(plat::HostEvent::MouseUp, {to.x + 1, to.y + 2});
    EXPECT_EQ(session_.host().clipboardText(), "world\nsecond");
    EXPECT_TRUE(line_.drain(100).empty());

    session_.host().setClipboardText("one\ntwo\r\n");
    Mouse(plat::HostEvent::MouseDown, At(100, 100), 2);
    EXPECT_EQ(Sent(8), "one\rtwo\r");

    // Bracketed paste once the host asked for it; Shift+Insert pastes too.
    Insert("\x1b[?2004h");
    KeyWith(plat::KeyInsert, true, false);
    EXPECT_EQ(Sent(20), "\x1b[200~one\rtwo\r\x1b[201~");
}

TEST_F(ModernConsole, DrawsLinesGlyphsQuestionMarksBoldAndReverse) {
    // A line-drawing vertical, a character the font has (e acute), one it has not, bold, reverse.
    Insert("\x1b(0x\x1b(B\xc3\xa9\xe4\xb8\xad\x1b[1mB\x1b[0mB\x1b[7mR");
    const plat::Point v = TextCell(0, 0);
    int column = 0;
    for (int y = 0; y < cell_.h; ++y) column += Screen().at(v.x + cell_.w / 2, v.y + y) == 0x000000;
    EXPECT_EQ(column, cell_.h);  // a line through the whole cell
    const plat::Point e = TextCell(0, 1), wide = TextCell(0, 2);
    EXPECT_EQ(Mismatches(Screen(), e.x, e.y, Rendered("\xe9")), 0);
    EXPECT_EQ(Mismatches(Screen(), wide.x, wide.y, Rendered("?")), 0);
    EXPECT_GT(InkIn(0, 4), InkIn(0, 5));  // bold B against plain B
    EXPECT_GT(InkIn(0, 6), cell_.w * cell_.h / 2);
}

// The far end is a shell on an exec: line, started after the console chose its terminal.
class ModernConsoleWithShell : public ModernConsole {
protected:
    std::string PortDevice() override { return "exec:PS1='$ ' ENV= exec sh -i"; }
};

TEST_F(ModernConsoleWithShell, ShellSeesAnXtermOfTheScreensSizeAndEchoes) {
    SerialClose();
    SerialOpen();
    ASSERT_TRUE(RunUntil([this] { return ViewRow(0) == "$"; })) << ViewRow(0);
    Type("echo $TERM $(stty size)");
    Key(plat::KeyReturn);
    // The line's own echo shows the command; no stair-steps: each line starts at the left.
    ASSERT_TRUE(RunUntil([this] { return ViewRow(2) == "$"; })) << ViewRow(0) << "\n" << ViewRow(1);
    EXPECT_EQ(ViewRow(0), "$ echo $TERM $(stty size)");
    EXPECT_EQ(ViewRow(1), "xterm 24 80");
}
