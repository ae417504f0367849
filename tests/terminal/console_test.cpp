// The console window on the headless screen: its size, typing, focus and
// caret, the drawn terminal screen, and a real shell at the far end of the
// client's serial port (a pseudo-terminal).
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    EXPECT_LT(InkIn(0, 4), cell_.w * cell_.h / 2);  // bold is not reverse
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

namespace {

struct Inked {
    plat::Color paper;  // the cell's top left pixel: the background as drawn
    std::vector<plat::Color> inks;  // the other colours in the cell
};

// A character cell of the modern terminal with the cursor out of its way.
class ModernCells : public ModernConsole {
protected:
    void SetUp() override {
        ModernConsole::SetUp();
        plat::setFocus(other_);  // no caret over the cells
        qbxtest::pumpMessages();
    }
    void Show(const std::string& bytes) {
        VmInit();
        Insert(bytes);
    }
    Inked Colours(int row, int column) {
        const plat::Point p = TextCell(row, column);
        Inked got{Screen().at(p.x, p.y), {}};
        for (int y = 0; y < cell_.h; ++y)
            for (int x = 0; x < cell_.w; ++x) {
                const plat::Color c = Screen().at(p.x + x, p.y + y);
                if (c != got.paper && std::find(got.inks.begin(), got.inks.end(), c) == got.inks.end())
                    got.inks.push_back(c);
            }
        return got;
    }
    // Whether one row of a cell's pixels is all in ink: a line through the cell.
    bool LineAcross(int row, int column, int y, plat::Color paper = White) {
        const plat::Point p = TextCell(row, column);
        for (int x = 0; x < cell_.w; ++x)
            if (Screen().at(p.x + x, p.y + y) == paper) return false;
        return true;
    }
    // The row of a cell's pixels just below the font's baseline.
    int BelowBaseline() {
        plat::Dc* dc = plat::getDc(nullptr);
        plat::Font* previous = plat::selectFont(dc, hfntCourierNew9);
        const int ascent = plat::textMetrics(dc).ascent;
        plat::selectFont(dc, previous);
        plat::releaseDc(nullptr, dc);
        return std::min(ascent + 1, cell_.h - 1);
    }
};

struct ColourCase {
    const char* bytes;  // ends with the character drawn in column 0
    plat::Color ink, paper;
};

// Black on white are the console's own colours: the defaults stay them.
TEST_F(ModernCells, ColoursAreXtermsOwn) {
    const ColourCase cases[] = {
        {"\x1b[31mW", 0xCD0000, White},
        {"\x1b[34;43mW", 0x0000EE, 0xCDCD00},
        {"\x1b[37;40mW", 0xE5E5E5, 0x000000},
        {"\x1b[93;104mW", 0xFFFF00, 0x5C5CFF},
        {"\x1b[90;107mW", 0x7F7F7F, 0xFFFFFF},
        {"\x1b[38;5;12mW", 0x5C5CFF, White},           // one of the sixteen by index
        {"\x1b[38;5;67;48;5;16mW", 0x5F87AF, 0x000000},  // the cube: 1, 2, 3
        {"\x1b[38;5;231;48;5;240mW", 0xFFFFFF, 0x585858},  // the cube's corner; a grey
        {"\x1b[38;5;232;48;5;255mW", 0x080808, 0xEEEEEE},
        {"\x1b[38;2;18;52;86;48;2;1;2;3mW", 0x123456, 0x010203},
        {"\x1b[38:2::18:52:86mW", 0x123456, White},
        {"\x1b[1;31mW", 0xFF0000, White},               // bold brightens the eight basic colours ...
        {"\x1b[1;38;5;4mW", 0x5C5CFF, White},
        {"\x1b[1;91mW", 0xFF0000, White},
        {"\x1b[1;38;2;0;0;205mW", 0x0000CD, White},      // ... not a direct colour
        {"\x1b[1mW", 0x000000, White},                   // nor the default
        {"\x1b[7;31;42mW", 0x00CD00, 0xCD0000},          // reverse video swaps the colours
        {"\x1b[7mW", White, 0x000000},
        {"\x1b[7;1;32mW", White, 0x00FF00},
        {"\x1b[31;42m\x1b[39;49mW", 0x000000, White},
        {"\x1b[31;42m\x1b[mW", 0x000000, White},
        {"\x1b[?5hW", White, 0x000000},  // reverse video of the screen swaps the defaults ...
        {"\x1b[?5h\x1b[44mW", White, 0x0000EE},
        {"\x1b[?5h\x1b[34;43mW", 0x0000EE, 0xCDCD00},  // ... not the colours set
        {"\x1b[?5h\x1b[7mW", 0x000000, White},
        {"\x1b[?5h\x1b[?5lW", 0x000000, White},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(std::string(c.bytes + 1));
        Show(c.bytes);
        const Inked got = Colours(0, 0);
        EXPECT_EQ(got.paper, c.paper) << std::hex << got.paper;
        ASSERT_EQ(got.inks.size(), 1u);
        EXPECT_EQ(got.inks[0], c.ink) << std::hex << got.inks[0];
    }
}

struct EraseCase {
    const char* bytes;
    int row, column;      // a cell erased in the background colour of the moment
    plat::Color paper;
    int keptRow, keptColumn;  // and one left as it was, white
};

// Erasing, inserting and scrolling fill in the background colour of the moment, as xterm does.
TEST_F(ModernCells, ErasedCellsTakeTheCurrentBackground) {
    const EraseCase cases[] = {
        {"\x1b[44m\x1b[2J\x1b[m", 12, 40, 0x0000EE, -1, -1},
        {"\x1b[5;1Hline\x1b[41m\x1b[5;3H\x1b[K\x1b[m", 4, 70, 0xCD0000, 4, 1},
        {"\x1b[5;1Hline\x1b[41m\x1b[5;3H\x1b[1K\x1b[m", 4, 0, 0xCD0000, 4, 3},
        {"\x1b[42m\x1b[3;1H\x1b[5X\x1b[m", 2, 4, 0x00CD00, 2, 5},
        {"\x1b[43m\x1b[3;1H\x1b[L\x1b[m", 2, 70, 0xCDCD00, 3, 70},
        {"\x1b[46m\x1b[3;1H\x1b[M\x1b[m", 23, 10, 0x00CDCD, 22, 10},
        {"\x1b[45m\x1b[24;1H\n\x1b[m", 23, 10, 0xCD00CD, 22, 10},
        {"\x1b[48;5;196m\x1b[10;20r\x1b[20;1H\n\x1b[r\x1b[m", 19, 50, 0xFF0000, 20, 50},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(std::string(c.bytes + 1));
        Show(c.bytes);
        EXPECT_EQ(Colours(c.row, c.column).paper, c.paper) << std::hex << Colours(c.row, c.column).paper;
        if (c.keptRow >= 0) {
            EXPECT_EQ(Colours(c.keptRow, c.keptColumn).paper, White);
        }
    }
}

struct InkCase {
    const char* bytes;  // ends with the character drawn in column 0
    bool shown;
    bool underlined;
};

// Underline (double and curly as single); concealed text (SGR 8) shows
// only its background until SGR 28 or 0; colour 8 by index is no conceal.
TEST_F(ModernCells, UnderlineAndConcealedText) {
    const InkCase cases[] = {
        {"W", true, false},
        {"\x1b[4mW", true, true},
        {"\x1b[21mW", true, true},
        {"\x1b[4:3mW", true, true},
        {"\x1b[4m\x1b[24mW", true, false},
        {"\x1b[4;31mW", true, true},
        {"\x1b[8mW", false, false},
        {"\x1b[4;8mW", false, false},
        {"\x1b[8;44mW", false, false},
        {"\x1b[8m\x1b[28mW", true, false},
        {"\x1b[8m\x1b[mW", true, false},
        {"\x1b[8m\x1b[10mW", false, false},  // a font choice is no reveal
        {"\x1b[11mW", true, false},          // nor a conceal
        {"\x1b[8m\x1b[;1mW", true, false},
        {"\x1b[38;5;8mW", true, false},
        {"\x1b[48;5;8;38;2;8;8;8mW", true, false},
        {"\x1b[8m\x1b" "7\x1b[m\x1b" "8W", false, false},  // restore cursor brings the pen back
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        Show(c.bytes);
        EXPECT_EQ(!Colours(0, 0).inks.empty(), c.shown);
        EXPECT_EQ(LineAcross(0, 0, BelowBaseline(), Colours(0, 0).paper), c.underlined);
    }
}

// Blinking text is shown 600 ms and hidden 300 ms, turned by a timer that
// runs only while some shows.
TEST_F(ModernCells, BlinkingTextBlinksAtXtermsRate) {
    Show("\x1b[5mW\x1b[mX");
    auto shown = [this](int column) { return !Colours(0, column).inks.empty(); };
    EXPECT_TRUE(shown(0));
    session_.advance(590, 10);
    EXPECT_TRUE(shown(0));
    session_.advance(20, 10);
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(1)) << "text that does not blink stays";
    session_.advance(280, 10);
    EXPECT_FALSE(shown(0));
    session_.advance(20, 10);
    EXPECT_TRUE(shown(0));
    session_.advance(600, 10);
    EXPECT_FALSE(shown(0));
    Insert("\x1b[H\x1b[K");  // no blinking text left: the timer stops, shown again for the next
    EXPECT_FALSE(VmDrewBlinkingText());
    session_.advance(2000, 100);
    Insert("\x1b[5mW");
    EXPECT_TRUE(shown(0));
}

}  // namespace

namespace {

struct AnswerCase {
    const char* bytes;
    const char* answer;
};

// What goes back down the line: the position report counts from the
// scrolling region's top in origin mode (only there); the terminal's
// parameters and tertiary device attributes answer as xterm does.
TEST_F(ModernConsole, AnswersPositionInOriginModeAndTertiaryAttributes) {
    const AnswerCase cases[] = {
        {"\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b[?6n", "\x1b[?2;3R"},
        {"\x1b[5;10r\x1b[?6h\x1b[20;3H\x1b[6n", "\x1b[6;3R"},  // held inside the region
        {"\x1b[5;10r\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"\x1b[?6h\x1b[5;10r\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"\x1b[5;10r\x1b[?6h\x1b[?6l\x1b[3;4H\x1b[6n", "\x1b[3;4R"},
        {"\x1b[5;10r\x1b[?6h\x1b[r\x1b[3;4H\x1b[6n", "\x1b[3;4R"},
        {"\x1b[5;10r\x1b[?6h\x1b[8;3r\x1b[6n", "\x1b[1;1R"},  // a region upside down is none
        {"\x1b[5;10r\x1b[?6h\x1b" "c\x1b[3;4H\x1b[6n", "\x1b[3;4R"},
        {"\x1b[x", "\x1b[2;1;1;128;128;1;0x"},
        {"\x1b[1x", "\x1b[3;1;1;128;128;1;0x"},
        {"\x1b[=c", "\x1bP!|00000000\x1b\\"},
        {"\x1b[=0c", "\x1bP!|00000000\x1b\\"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(std::string(c.bytes + 1));
        VmInit();
        Insert(c.bytes);
        EXPECT_EQ(Sent(std::strlen(c.answer)), c.answer);
        EXPECT_TRUE(line_.drain(50).empty());
    }
}

TEST_F(ModernConsole, ReturnSendsCrLfInNewlineMode) {
    Key(plat::KeyReturn);
    EXPECT_EQ(Sent(1), "\r");
    Insert("\x1b[20h");
    Key(plat::KeyReturn);
    EXPECT_EQ(Sent(2), "\r\n");
    Insert("\x1b[20l");
    Key(plat::KeyReturn);
    EXPECT_EQ(Sent(1), "\r");
    EXPECT_TRUE(line_.drain(50).empty());
}

struct CharsetCase {
    const char* bytes;  // ends with q at the cursor
    const char* row;
};

// Restore cursor brings back the character sets and the shift that save
// cursor saw, whichever way it was saved.
TEST_F(ModernConsole, RestoreCursorRestoresCharacterSets) {
    const CharsetCase cases[] = {
        {"\x1b(0\x1b" "7\x1b(B\x1b[5Cq\x1b" "8q", "\u2500    q"},
        {"\x1b(0\x1b[s\x1b(B\x1b[5Cq\x1b[uq", "\u2500    q"},
        {"\x1b(0\x1b[?1049h\x1b(B\x1b[?1049lq", "\u2500"},
        {"\x1b)0\x0e\x1b" "7\x0f\x1b[5Cq\x1b" "8q", "\u2500    q"},
        {"\x1b*0\x1bn\x1b" "7\x0f\x1b[5Cq\x1b" "8q", "\u2500    q"},
        {"\x1b" "7\x1b(0\x1b[5Cq\x1b" "8q", "q    \u2500"},  // saved plain, restored plain
        {"\x1b(0\x1b" "7\x1b" "c\x1b" "8q", "q"},            // a reset forgets what was saved
    };
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        VmInit();
        Insert(c.bytes);
        std::string row;
        for (int col = 0; col < 8; ++col) {
            const uint32_t ch = VmViewCell(0, col).ch;
            row += ch == 0x2500 ? std::string("\u2500") : std::string(1, char(ch));
        }
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.row);
    }
}

// Column mode, either way, clears the screen, resets the margins and homes
// the cursor; the console stays 80 columns wide.
TEST_F(ModernConsole, ColumnModeClearsAndHomes) {
    for (const char* mode : {"\x1b[?3h", "\x1b[?3l", "\x1b[?7;3h"}) {
        SCOPED_TRACE(std::string(mode + 1));
        VmInit();
        Insert(std::string("text\x1b[5;10r\x1b[?6h\x1b[3;5Hx") + mode);
        EXPECT_EQ(ViewRow(0), "");
        EXPECT_EQ(ViewRow(6), "");
        EXPECT_EQ(VmCursorPosition().row, 0);
        EXPECT_EQ(VmCursorPosition().column, 0);
        Insert("\x1b[24;1Hbottom\x1b[6n");
        EXPECT_EQ(Sent(8), "\x1b[24;7R");
        EXPECT_EQ(ViewRow(23), "bottom");
    }
}

}  // namespace

namespace {

// Every character of the DEC special graphics set is drawn, each its own
// picture, none the font's question mark for a glyph it lacks.
TEST_F(ModernCells, EveryDecSpecialGraphicDrawsItsOwnPicture) {
    const std::string set = "_`abcdefghijklmnopqrstuvwxyz{|}~";
    Show("\x1b(0" + set + "\x1b(B");
    auto picture = [this](int column) {
        const plat::Point p = TextCell(0, column);
        std::vector<plat::Color> pixels;
        for (int y = 0; y < cell_.h; ++y)
            for (int x = 0; x < cell_.w; ++x) pixels.push_back(Screen().at(p.x + x, p.y + y));
        return pixels;
    };
    Show("?");
    const std::vector<plat::Color> question = picture(0);
    Show("\x1b(0" + set + "\x1b(B");
    std::vector<std::vector<plat::Color>> seen;
    for (int c = 0; c < int(set.size()); ++c) {
        SCOPED_TRACE(std::string(1, set[size_t(c)]));
        const std::vector<plat::Color> drawn = picture(c);
        EXPECT_FALSE(Colours(0, c).inks.empty());
        EXPECT_NE(drawn, question);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), drawn), seen.end()) << "the same as another";
        seen.push_back(drawn);
    }
}

// Every box-drawing character a host sends as UTF-8 meets the edges of its
// cell that its lines run to (Left, Right, Up, Down) where the plain
// horizontal and vertical lines meet them, heavy, double, dashed and
// rounded ones alike, so boxes join up whatever the font. The diagonals
// are the font's.
TEST_F(ModernCells, BoxDrawingLinesMeetTheEdgesTheyRunToWhereTheirNeighboursDo) {
    const struct {
        std::string chars, edges;
    } groups[] = {
        {"─━┄┅┈┉╌╍═╼╾", "LR"},         {"│┃┆┇┊┋╎╏║╽╿", "UD"},   {"┌┍┎┏╒╓╔╭", "RD"},
        {"┐┑┒┓╕╖╗╮", "LD"},            {"└┕┖┗╘╙╚╰", "RU"},       {"┘┙┚┛╛╜╝╯", "LU"},
        {"├┝┞┟┠┡┢┣╞╟╠", "RUD"},       {"┤┥┦┧┨┩┪┫╡╢╣", "LUD"},  {"┬┭┮┯┰┱┲┳╤╥╦", "LRD"},
        {"┴┵┶┷┸┹┺┻╧╨╩", "LRU"},       {"┼┽┾┿╀╁╂╃╄╅╆╇╈╉╊╋╪╫╬", "LRUD"},
        {"╴╸", "L"}, {"╵╹", "U"}, {"╶╺", "R"}, {"╷╻", "D"},
    };
    std::string all;
    for (const auto& g : groups) all += g.chars;
    Show(all);
    const plat::Surface& screen = Screen();
    // The inked pixels along one edge of the cell-th cell, from its top or left.
    auto inkAlong = [&](int cell, char edge) {
        const plat::Point p = TextCell(cell / NUM_COLUMNS, cell % NUM_COLUMNS);
        const bool side = edge == 'L' || edge == 'R';
        const int x = edge == 'R' ? cell_.w - 1 : 0, y = edge == 'D' ? cell_.h - 1 : 0;
        std::string at;
        for (int i = 0; i < (side ? cell_.h : cell_.w); ++i)
            if (screen.at(p.x + x + (side ? 0 : i), p.y + y + (side ? i : 0)) != White)
                at.append(" ").append(std::to_string(i));
        return at;
    };
    const std::string across = inkAlong(0, 'L'), down = inkAlong(int(groups[0].chars.size() / 3), 'U');
    int cell = 0;
    for (const auto& g : groups)
        for (size_t i = 0; i < g.chars.size(); i += 3, ++cell) {  // each one three bytes of UTF-8
            SCOPED_TRACE(g.chars.substr(i, 3));
            std::string met, wanted;
            for (const char edge : std::string("LRUD")) {
                if (const std::string at = inkAlong(cell, edge); !at.empty()) met += edge + at + ";";
                const std::string& joins = edge == 'L' || edge == 'R' ? across : down;
                if (g.edges.find(edge) != std::string::npos) wanted += edge + joins + ";";
            }
            EXPECT_EQ(met, wanted);
        }
}

// The scan lines: 1 at the cell's top, 9 at its bottom, 5 the line of the
// box characters, 3 and 7 between, each one pixel high.
TEST_F(ModernCells, ScanLinesLieAtTheirHeights) {
    const struct {
        char ch;
        int y;
    } cases[] = {{'o', 0}, {'p', (cell_.h - 1) / 4}, {'q', cell_.h / 2}, {'r', (cell_.h - 1) * 3 / 4}, {'s', cell_.h - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.ch));
        Show(std::string("\x1b(0") + c.ch);
        for (int y = 0; y < cell_.h; ++y) EXPECT_EQ(LineAcross(0, 0, y), y == c.y) << y;
    }
}

}  // namespace

namespace {

struct MouseStep {
    plat::HostEvent::Type type;
    int row, column;
    int button = 0;  // 0 left, 1 right, 2 middle; Wheel: notches, positive away from the user
    bool ctrl = false;
};

struct MouseCase {
    const char* modes;
    std::vector<MouseStep> steps;
    const char* sent;
};

constexpr auto Down = plat::HostEvent::MouseDown, Up = plat::HostEvent::MouseUp, Move = plat::HostEvent::MouseMove,
               Wheel = plat::HostEvent::Wheel;

class ModernMouse : public ModernConsole {
protected:
    void Do(const MouseStep& s) {
        const plat::Point p = TextCell(s.row, s.column);
        plat::HostEvent ev = qbxtest::mouseEvent(s.type, p.x + 2, p.y + 3, uint8_t(s.type == Wheel ? 0 : s.button), false, s.ctrl);
        if (s.type == Wheel) ev.wheel = int8_t(s.button);
        session_.push(ev);
        qbxtest::pumpMessages();
    }
};

// Row 2, column 3 is "#" and "$" in the default encoding (32 + 1 + n) and 3;4 in SGR's.
TEST_F(ModernMouse, ReportsAsXtermInEachModeAndEncoding) {
    const MouseCase cases[] = {
        {"", {{Down, 2, 3}, {Move, 2, 5}, {Up, 2, 5}, {Wheel, 2, 3, 1}}, ""},
        {"\x1b[?1006h", {{Down, 2, 3}, {Up, 2, 3}}, ""},  // an encoding alone asks for nothing
        {"\x1b[?9h", {{Down, 2, 3, 0, true}, {Move, 2, 4}, {Up, 2, 4}, {Down, 2, 3, 1}, {Up, 2, 3, 1}},
         "\x1b[M $#\x1b[M\"$#"},
        {"\x1b[?9h", {{Wheel, 2, 3, 1}, {Wheel, 2, 3, -1}}, "\x1b[M`$#\x1b[Ma$#"},
        {"\x1b[?1000h", {{Down, 2, 3}, {Move, 2, 4}, {Up, 2, 4}}, "\x1b[M $#\x1b[M#%#"},
        {"\x1b[?1000h", {{Down, 2, 3, 2, true}, {Up, 2, 3, 2}}, "\x1b[M1$#\x1b[M#$#"},
        {"\x1b[?1000h", {{Wheel, 2, 3, 2}, {Wheel, 2, 3, -1}}, "\x1b[M`$#\x1b[M`$#\x1b[Ma$#"},
        {"\x1b[?1002h", {{Move, 2, 3}, {Down, 2, 3}, {Move, 2, 3}, {Move, 3, 4}, {Up, 3, 4}, {Move, 3, 6}},
         "\x1b[M $#\x1b[M@%$\x1b[M#%$"},
        {"\x1b[?1003h", {{Move, 2, 3}, {Down, 2, 3}, {Up, 2, 3}}, "\x1b[MC$#\x1b[M $#\x1b[M#$#"},
        {"\x1b[?1000h\x1b[?1006h", {{Down, 2, 3}, {Up, 2, 3}, {Down, 2, 3, 1}, {Up, 2, 3, 1}},
         "\x1b[<0;4;3M\x1b[<0;4;3m\x1b[<2;4;3M\x1b[<2;4;3m"},
        {"\x1b[?1002;1006h", {{Down, 2, 3}, {Move, 2, 4}, {Up, 2, 4}, {Wheel, 2, 4, 1}},
         "\x1b[<0;4;3M\x1b[<32;5;3M\x1b[<0;5;3m\x1b[<64;5;3M"},
        {"\x1b[?9h\x1b[?1000h", {{Down, 2, 3}, {Up, 2, 3}}, "\x1b[M $#\x1b[M#$#"},  // each mode replaces the last
        {"\x1b[?1000h\x1b[?9h", {{Down, 2, 3}, {Up, 2, 3}}, "\x1b[M $#"},
        {"\x1b[?1000h\x1b[?1000l", {{Down, 2, 3}, {Up, 2, 3}}, ""},
        {"\x1b[?9h\x1b[?9l", {{Down, 2, 3}, {Up, 2, 3}}, ""},
        {"\x1b[?1000h\x1b" "c", {{Down, 2, 3}, {Up, 2, 3}}, ""},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(std::string(c.modes));
        VmInit();
        Insert(c.modes);
        for (const MouseStep& s : c.steps) Do(s);
        EXPECT_EQ(Sent(std::strlen(c.sent)), c.sent);
        EXPECT_TRUE(line_.drain(50).empty());
    }
}

// Shift+drag selects while the host has the mouse, and reports nothing.
TEST_F(ModernMouse, ShiftDragSelectsWhileTheHostHasTheMouse) {
    Insert("hello world\x1b[?1000;1006h");
    const plat::Point from = TextCell(0, 6), to = TextCell(0, 11);
    session_.push(qbxtest::mouseEvent(Down, from.x + 1, from.y + 2, 0, true));
    session_.push(qbxtest::mouseEvent(Move, to.x + 1, to.y + 2, 0, true));
    session_.push(qbxtest::mouseEvent(Up, to.x + 1, to.y + 2, 0, true));
    qbxtest::pumpMessages();
    EXPECT_EQ(session_.host().clipboardText(), "world");
    EXPECT_TRUE(line_.drain(100).empty());
}

// Without the host asking for the mouse the wheel scrolls the view back and forth.
TEST_F(ModernMouse, WheelScrollsBackWhenTheHostHasNotTheMouse) {
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += "line " + std::to_string(i) + "\r\n";
    Insert(lines);
    Do({Wheel, 5, 5, 2});
    EXPECT_EQ(VmViewOffset(), 10);
    EXPECT_EQ(ViewRow(0), "line 28");
    Do({Wheel, 5, 5, -1});
    EXPECT_EQ(VmViewOffset(), 5);
    EXPECT_TRUE(line_.drain(50).empty());
    Insert("\x1b[?1000h");
    Do({Wheel, 5, 5, 1});
    EXPECT_EQ(Sent(6), "\x1b[M`&&");
    EXPECT_EQ(VmViewOffset(), 5) << "reported, not scrolled";
}

}  // namespace

namespace {

struct LargeCase {
    const char* bytes;  // draws "Ab" at the start of row 0
    int tall;           // 1: double width; 2: double height
    int half;           // 0 top, 1 bottom
};

// Double-width lines draw each character twice as wide, double-height ones
// also twice as tall, the top or the bottom half; the cursor follows.
TEST_F(ModernConsole, DoubleWidthAndHeightLinesDrawLarger) {
    const LargeCase cases[] = {{"\x1b#6Ab", 1, 0}, {"\x1b#3Ab", 2, 0}, {"\x1b#4Ab", 2, 1}};
    for (const LargeCase& c : cases) {
        SCOPED_TRACE(std::string(c.bytes + 1));
        VmInit();
        Insert(c.bytes);
        for (int i = 0; i < 2; ++i) {
            const plat::Surface glyph = Rendered(std::string(1, "Ab"[i]));
            const plat::Point at = TextCell(0, 2 * i);
            int bad = 0;
            for (int y = 0; y < cell_.h; ++y)
                for (int x = 0; x < 2 * cell_.w; ++x)
                    bad += Screen().at(at.x + x, at.y + y) != glyph.at(x / 2, (c.half * cell_.h + y) / c.tall);
            EXPECT_EQ(bad, 0) << "character " << i;
        }
        EXPECT_EQ(plat::caretPos().x, 5 + (4 + 4) * cell_.w);
    }
    Insert("\x1b#5");  // back to single width
    EXPECT_EQ(RowMismatches(0, "Ab"), 0);
}

}  // namespace

namespace {

// Real programs at the far end of an exec: line, started after the console chose its terminal.
class ModernConsoleRunning : public ModernConsole {
protected:
    void Run(const std::string& command) {
        SerialClose();
        plat::setPortDevice("COM1", ("exec:" + command).c_str());
        SerialOpen();
        ASSERT_GE(idModemDev, 0);
    }
    // The first pixel of a cell's glyph and the cell's background, as on the screen.
    Inked CellColours(int row, int column) {
        const plat::Point p = TextCell(row, column);
        Inked got{Screen().at(p.x, p.y), {}};
        for (int y = 0; y < cell_.h && got.inks.empty(); ++y)
            for (int x = 0; x < cell_.w && got.inks.empty(); ++x)
                if (Screen().at(p.x + x, p.y + y) != got.paper) got.inks.push_back(Screen().at(p.x + x, p.y + y));
        return got;
    }
};

// ls in colour with its built-in colours: a directory bold blue, a link bold
// cyan, a pipe yellow, an executable bold green, a plain file as the console
// draws; bold brightens them as in xterm.
TEST_F(ModernConsoleRunning, ColourLsShowsEachKindInItsColour) {
    std::string dir = (std::filesystem::temp_directory_path() / "qbx_ls_XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_EQ(std::system(("cd " + dir + " && mkdir adir && touch plain exe && chmod +x exe && ln -s plain alink && "
                           "mkfifo apipe").c_str()),
              0);
    Run("cd " + dir + " && env -u LS_COLORS ls --color=always -1; exec sleep 5");
    ASSERT_TRUE(RunUntil([this] { return ViewRow(4) == "plain"; })) << ViewRow(0);
    plat::setFocus(other_);
    qbxtest::pumpMessages();
    EXPECT_TRUE(plat::saveScreenshot((std::string(QBX_BIN_DIR) + "/terminal_ls.png").c_str()));
    const struct {
        const char* name;
        plat::Color ink;
    } rows[] = {{"adir", 0x5C5CFF}, {"alink", 0x00FFFF}, {"apipe", 0xCDCD00}, {"exe", 0x00FF00}, {"plain", 0x000000}};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(rows[r].name);
        EXPECT_EQ(ViewRow(r), rows[r].name);
        for (int c = 0; c < int(std::strlen(rows[r].name)); ++c) {
            const Inked got = CellColours(r, c);
            EXPECT_EQ(got.paper, White);
            ASSERT_EQ(got.inks.size(), 1u);
            EXPECT_EQ(got.inks[0], rows[r].ink) << std::hex << got.inks[0];
        }
    }
    std::filesystem::remove_all(dir);
}

// vttest's first screen of cursor movements: a border of * with one of +
// inside it, and in the middle a frame of E (the screen alignment pattern,
// partly erased) around its text.
TEST_F(ModernConsoleRunning, VttestDrawsItsFirstScreen) {
    Run("vttest");
    auto shows = [this](const char* text) {
        for (int r = 0; r < NUM_ROWS; ++r)
            if (ViewRow(r).find(text) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(RunUntil([&] { return shows("Enter choice number"); })) << ViewRow(0) << "\n" << ViewRow(3);
    Type("1");
    Key(plat::KeyReturn);
    ASSERT_TRUE(RunUntil([&] { return shows("Push <RETURN>"); })) << ViewRow(12);
    plat::setFocus(other_);
    qbxtest::pumpMessages();
    EXPECT_TRUE(plat::saveScreenshot((std::string(QBX_BIN_DIR) + "/terminal_vttest.png").c_str()));
    EXPECT_EQ(ViewRow(0), std::string(80, '*'));
    EXPECT_EQ(ViewRow(23), std::string(80, '*'));
    std::string inner(80, '+');  // built in place: GCC 12 at -O3 takes "*" + string for an overlapping copy
    inner.front() = inner.back() = '*';
    EXPECT_EQ(ViewRow(1), inner);
    EXPECT_EQ(ViewRow(22), inner);
    for (int r = 2; r < 22; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ViewRow(r).substr(0, 2), "*+");
        EXPECT_EQ(ViewRow(r).substr(78), "+*");
    }
    // The E frame: its top and bottom rows hold only E's between the borders.
    int frameRows = 0;
    for (int r = 2; r < 22; ++r) {
        const std::string inner = ViewRow(r).substr(2, 76);
        const size_t first = inner.find('E'), last = inner.rfind('E');
        if (first != std::string::npos && inner.substr(first, last - first + 1) == std::string(last - first + 1, 'E'))
            ++frameRows;
    }
    EXPECT_EQ(frameRows, 2);
    // As drawn: the border rows in the console font, pixel for pixel.
    EXPECT_EQ(RowMismatches(0, std::string(80, '*')), 0);
    EXPECT_EQ(RowMismatches(1, ViewRow(1)), 0);
}

}  // namespace
