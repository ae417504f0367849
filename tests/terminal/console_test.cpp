// The console window on the headless screen: its size, typing, focus and
// caret, the drawn terminal screen, and a real shell at the far end of the
// client's serial port (a pseudo-terminal).
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "link/console.h"
#include "link/serial.h"
#include "link/vtemu.h"
#include "platform/comm.h"
#include "platform/host.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "support/client/graphics.h"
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
