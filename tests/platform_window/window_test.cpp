// Composition, z-order, visibility, painting, focus, mouse routing, keys and carets.
#include <cstdio>
#include <string>

#include "fixture.h"
#include "platform/dc_internal.h"
#include "platform/menu.h"
#include "platform/png.h"
#include "platform/resource.h"
#include "support/events.h"

using namespace plat;
using namespace wintest;

namespace {

// Drives the window system with a fake host and checks the messages it delivers and the screen it
// composes. Input is queued as host events, the pump turns those into messages and dispatches
// them, and recording window procedures append what they get to the shared received list.
// Assertions then read that list, the fake host's fields or single screen pixels. Children of the
// main window are placed in its client coordinates, while pixel, mouse and windowAt use screen
// coordinates, which is why Top is added to y. Overlap and Painting empty the list after their
// first pump, so creation and first paint do not count in their tests.
constexpr int Top = MenuBarHeight;  // the main window's client area starts below its menu bar

// Two overlapping children: red (created first, so on top) and blue.
struct Overlap : WindowTest {
    Wnd* red = nullptr;
    Wnd* blue = nullptr;
    void SetUp() override {
        WindowTest::SetUp();
        // Red spans 10 to 110 and blue 60 to 160 on both axes, so a point at 80 lies in both, 20
        // only in red and 150 only in blue. The tests below pick their points from these ranges,
        // and moving either window changes what they prove.
        red = child("TestRed", 10, 10, 100, 100);
        blue = child("TestBlue", 60, 60, 100, 100);
        pump();
        // The pump has to come first: it delivers the first paints, and clearing before it would
        // leave those messages in the list that tests compare by exact size.
        received.clear();
    }
};

TEST_F(Overlap, LowerChildShowsOnlyWhereTheUpperDoesNotCover) {
    EXPECT_EQ(pixel(80, Top + 80), Red);     // overlap: the upper one
    EXPECT_EQ(pixel(150, Top + 150), Blue);  // only the lower one
    EXPECT_EQ(pixel(20, Top + 20), Red);
    EXPECT_EQ(pixel(300, Top + 300), Grey);  // main's background
    EXPECT_EQ(pixel(5, 5), White);           // the menu bar
}

// No pump is called here, so a new stacking order has to show up without waiting for paint
// messages to be dispatched. The rectangle checks at the end make sure that restacking leaves
// position and size alone.
TEST_F(Overlap, RaiseAndLowerChangeOnlyTheStacking) {
    raiseWindow(blue);
    EXPECT_EQ(pixel(80, Top + 80), Blue);
    lowerWindow(blue);
    EXPECT_EQ(pixel(80, Top + 80), Red);
    lowerWindow(red);
    EXPECT_EQ(pixel(80, Top + 80), Blue);
    EXPECT_EQ(windowRect(red).left, 10);
    EXPECT_EQ(windowRect(red).width(), 100);
}

// The inner window keeps its own visible style throughout, yet isVisible must answer false while
// its parent is hidden. Its corner is at 10 + 5 = 15 in main's client area, so 17 is two pixels
// inside it.
TEST_F(Overlap, HiddenParentHidesItsChildren) {
    Wnd* inner = child("TestWhite", 5, 5, 20, 20, StyleVisible, red);
    pump();
    EXPECT_EQ(pixel(10 + 5 + 2, Top + 10 + 5 + 2), White);
    showWindow(red, Show::Hide);
    EXPECT_FALSE(isVisible(inner));
    EXPECT_EQ(pixel(17, Top + 17), Grey);
    EXPECT_EQ(pixel(80, Top + 80), Blue);
    showWindow(red, Show::Show);
    EXPECT_TRUE(isVisible(inner));
    pump();
    EXPECT_EQ(pixel(17, Top + 17), White);
}

// The framed child starts at 100 + 30 = 130 and would reach 170, but its parent ends at 150: 149
// is still red and 151 already shows main. The border takes one pixel on each side, so the client
// width is 40 - 2 = 38 and client point (0, 0) is at 131.
TEST_F(WindowTest, ChildIsClippedToItsParentAndBorderIsBlack) {
    Wnd* parent = child("TestBlue", 100, 100, 50, 50);
    Wnd* framed = child("TestRed", 30, 30, 40, 40, StyleVisible | StyleBorder, parent);
    pump();
    EXPECT_EQ(clientRect(framed).width(), 38);
    EXPECT_EQ(pixel(130, Top + 130), Black);  // the border's corner
    EXPECT_EQ(pixel(131, Top + 131), Red);
    EXPECT_EQ(pixel(149, Top + 149), Red);
    EXPECT_EQ(pixel(151, Top + 151), Grey);  // beyond the parent
    Point p = clientToScreen(framed, Point{0, 0});
    EXPECT_EQ(p.x, 131);
    EXPECT_EQ(p.y, Top + 131);
}

// Raising works among siblings: second comes above first, but raising the main window must not
// bring it above the popup. The strip is 9 pixels high, so the point at y 4 tests it against the
// menu bar.
TEST_F(WindowTest, NewChildrenGoBelowOlderOnesAndPopupsAboveEverything) {
    Wnd* first = child("TestRed", 0, 0, 50, 50);
    Wnd* second = child("TestBlue", 0, 0, 50, 50);
    Wnd* strip = popup("TestBlue", 0, 0, 640, 9);
    pump();
    EXPECT_EQ(pixel(10, Top + 10), Red);
    EXPECT_EQ(pixel(10, 4), Blue);  // the strip over the menu bar
    raiseWindow(second);
    raiseWindow(mainWnd);
    EXPECT_EQ(pixel(10, Top + 10), Blue);
    EXPECT_EQ(pixel(10, 4), Blue);
    EXPECT_EQ(windowAt(10, 4), strip);
    EXPECT_EQ(windowAt(10, Top + 10), second);
    // Hit testing has to skip a hidden popup, so the same point now belongs to the main window,
    // its menu bar included.
    showWindow(strip, Show::Hide);
    EXPECT_EQ(windowAt(10, 4), mainWnd);
    EXPECT_NE(first, nullptr);
}

TEST_F(WindowTest, DestroySendsDestroyToParentThenChildren) {
    Wnd* parent = child("TestRed", 0, 0, 50, 50);
    Wnd* kid = child("TestBlue", 0, 0, 10, 10, StyleVisible, parent);
    received.clear();
    destroyWindow(parent);
    // The exact size also shows that no other message is sent on the way. It is an ASSERT because
    // the lines below index into the list.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].wnd, parent);
    EXPECT_EQ(received[0].msg, MsgDestroy);
    EXPECT_EQ(received[1].wnd, kid);
    // The pointers are stale by now, and isWindow must still answer false for both, the child
    // included, though only the parent was destroyed by name.
    EXPECT_FALSE(isWindow(parent));
    EXPECT_FALSE(isWindow(kid));
}

TEST_F(WindowTest, CreateSendsCreateAndMainWindowFillsTheScreen) {
    // Style 0 leaves out StyleVisible: the window still gets its create message but stays hidden.
    Wnd* w = child("TestRed", 1, 2, 3, 4, 0);
    EXPECT_EQ(messagesTo(w, MsgCreate).size(), 1u);
    EXPECT_FALSE(isVisible(w));
    Rect r = windowRect(mainWnd);
    EXPECT_EQ(r.width(), ScreenWidth);
    EXPECT_EQ(r.height(), ScreenHeight);
    EXPECT_EQ(clientRect(mainWnd).height(), ScreenHeight - MenuBarHeight);
    EXPECT_EQ(fake.maximizes, 1);
    EXPECT_EQ(createWindow("NoSuchClass", nullptr, StyleChild, 0, 0, 1, 1, mainWnd, nullptr, nullptr), nullptr);
}

// Paints red over whatever the update area is, and records what beginPaint said.
PaintInfo lastPaint;
// Records like the other test procedures, so messagesTo works on its window too, but handles
// painting itself. Everything else, the background erase included, goes to the default procedure,
// which relies on the class brush. lastPaint is overwritten by each paint, so a test sees only the
// latest one.
int32_t redPainter(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    received.push_back(Received{wnd, msg, wParam, lParam});
    if (msg != MsgPaint) return defWindowProc(wnd, msg, wParam, lParam);
    Dc* dc = beginPaint(wnd, &lastPaint);
    Brush red{false, Red};
    // The fill asks for the whole client area on purpose: whatever stays unpainted was held back
    // by the clipping of beginPaint's drawing context.
    fillRect(dc, clientRect(wnd), &red);
    endPaint(wnd, &lastPaint);
    return 0;
}

struct Painting : WindowTest {
    Wnd* w = nullptr;
    void SetUp() override {
        WindowTest::SetUp();
        // SetUp runs again before each test, but the class is registered once per process, so the
        // flag must outlive the fixture object.
        static bool registered = false;
        if (!registered) {
            // The class holds a pointer to this brush and serves later tests as well, so the brush
            // must not be a plain local.
            static Brush white{false, White};
            WndClass c;
            c.name = "TestPainter";
            c.proc = redPainter;
            c.background = &white;
            registered = registerClass(c);
        }
        w = child("TestPainter", 0, 0, 100, 100);
        pump();
        received.clear();
    }
    void dot(int x, int y, Color c) {
        Dc* dc = getDc(w);
        setPixel(dc, x, y, c);
        releaseDc(w, dc);
    }
};

// The window is invalidated before the message is posted, yet the posted message is taken first: a
// paint is handed out when nothing else is queued. After the dispatch the area is valid again, so
// the last peek finds nothing.
TEST_F(Painting, PaintWaitsUntilPostedMessagesAreTaken) {
    invalidate(w, nullptr, false);
    postMessage(w, MsgUser, 7, 0);
    Message m;
    ASSERT_TRUE(peekMessage(&m, true));
    EXPECT_EQ(m.msg, MsgUser);
    ASSERT_TRUE(peekMessage(&m, true));
    EXPECT_EQ(m.msg, MsgPaint);
    EXPECT_EQ(m.wnd, w);
    dispatchMessage(&m);
    EXPECT_FALSE(peekMessage(&m, true));
}

// The window is first filled with blue, then only 10 to 20 is invalidated. The painter fills
// everything with red, so blue at 5 and at 25 shows that drawing stops at the update area on both
// sides.
TEST_F(Painting, PaintIsClippedToTheUpdateArea) {
    Brush blue{false, Blue};
    Dc* dc = getDc(w);
    fillRect(dc, clientRect(w), &blue);
    releaseDc(w, dc);
    Rect area{10, 10, 20, 20};
    invalidate(w, &area, false);
    pump();
    EXPECT_EQ(lastPaint.area.left, 10);
    EXPECT_EQ(lastPaint.area.right, 20);
    EXPECT_EQ(pixel(15, Top + 15), Red);
    EXPECT_EQ(pixel(25, Top + 15), Blue);
    EXPECT_EQ(pixel(5, Top + 5), Blue);
}

TEST_F(Painting, EraseFillsWithTheClassBackgroundOnlyWhenAsked) {
    invalidate(w, nullptr, false);
    pump();
    EXPECT_FALSE(lastPaint.erase);
    EXPECT_TRUE(messagesTo(w, MsgEraseBackground).empty());
    invalidate(w, nullptr, true);
    pump();
    EXPECT_TRUE(lastPaint.erase);
    // The list is not cleared between the two halves, so a count of 1 covers both: none from the
    // first paint, one from the second.
    EXPECT_EQ(messagesTo(w, MsgEraseBackground).size(), 1u);
}

TEST_F(WindowTest, DefaultPaintValidatesAndErases) {
    Wnd* w = child("TestBlue", 0, 0, 50, 50);
    pump();
    Dc* dc = getDc(w);
    setPixel(dc, 5, 5, Red);
    releaseDc(w, dc);
    invalidate(w, nullptr, false);
    pump();
    EXPECT_EQ(pixel(5, Top + 5), Red);  // no erase asked: old pixels stay
    invalidate(w, nullptr, true);
    pump();
    EXPECT_EQ(pixel(5, Top + 5), Blue);
    invalidate(w, nullptr, true);
    Message m;
    ASSERT_TRUE(peekMessage(&m, true));
    dispatchMessage(&m);
    EXPECT_FALSE(peekMessage(&m, true));  // validated: no paint loop
}

// Showing the window brings exactly one paint. The count is cumulative, so it must still be 1
// after the second, needless show.
TEST_F(WindowTest, HiddenWindowsAreNotPaintedUntilShown) {
    Wnd* w = child("TestBlue", 0, 0, 50, 50, 0);
    pump();
    EXPECT_TRUE(messagesTo(w, MsgPaint).empty());
    showWindow(w, Show::Show);
    pump();
    EXPECT_EQ(messagesTo(w, MsgPaint).size(), 1u);
    showWindow(w, Show::Show);  // already shown: nothing to paint again
    pump();
    EXPECT_EQ(messagesTo(w, MsgPaint).size(), 1u);
    validate(w, nullptr);
}

// setFocus returns the previous holder, or null if there was none. The old window hears of its
// loss before the new one hears of its gain, which makes three messages for the two calls. Hiding
// or destroying the holder leaves the focus empty and does not pass it to a sibling.
TEST_F(Overlap, FocusMessagesFollowSetFocusAndHiding) {
    EXPECT_EQ(setFocus(red), nullptr);
    EXPECT_EQ(setFocus(blue), red);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].msg, MsgSetFocus);
    EXPECT_EQ(received[0].wnd, red);
    EXPECT_EQ(received[1].msg, MsgKillFocus);
    EXPECT_EQ(received[1].wnd, red);
    EXPECT_EQ(received[2].msg, MsgSetFocus);
    EXPECT_EQ(received[2].wnd, blue);
    showWindow(blue, Show::Hide);
    EXPECT_EQ(focusWindow(), nullptr);
    EXPECT_EQ(messagesTo(blue, MsgKillFocus).size(), 1u);
    setFocus(red);
    destroyWindow(red);
    EXPECT_EQ(focusWindow(), nullptr);
}

// The positions arrive relative to the window hit: red starts at 10, so (80, 90) becomes (70, 80),
// and blue starts at 60, so (150, 155) becomes (90, 95). No release is sent in between, which is
// why the second press reports both buttons.
TEST_F(Overlap, MouseGoesToTheTopmostChildInClientCoordinates) {
    mouse(HostEvent::MouseDown, 80, Top + 90, 0, true, true);
    mouse(HostEvent::MouseDown, 150, Top + 155, 1);
    pump();
    auto onRed = messagesTo(red, MsgLButtonDown);
    ASSERT_EQ(onRed.size(), 1u);
    EXPECT_EQ(lowWord(onRed[0].lParam), 70);
    EXPECT_EQ(highWord(onRed[0].lParam), 80);
    EXPECT_EQ(onRed[0].wParam, MouseLeft | MouseShift | MouseCtrl);
    auto onBlue = messagesTo(blue, MsgRButtonDown);
    ASSERT_EQ(onBlue.size(), 1u);
    EXPECT_EQ(lowWord(onBlue[0].lParam), 90);
    EXPECT_EQ(highWord(onBlue[0].lParam), 95);
    EXPECT_EQ(onBlue[0].wParam, MouseLeft | MouseRight);  // left is still held
}

// The first click is in the overlap, so with red disabled it falls to blue beneath. The second is
// where blue alone covers main, so with blue hidden it falls to main.
TEST_F(Overlap, DisabledAndHiddenWindowsLetTheMouseThrough) {
    enableWindow(red, false);
    click(80, Top + 80);
    pump();
    EXPECT_TRUE(messagesTo(red, MsgLButtonDown).empty());
    EXPECT_EQ(messagesTo(blue, MsgLButtonDown).size(), 1u);
    enableWindow(red, true);
    showWindow(blue, Show::Hide);
    click(150, Top + 150);
    pump();
    EXPECT_EQ(messagesTo(mainWnd, MsgLButtonDown).size(), 1u);
}

// With the capture set, blue gets the press over red and also both releases, the click's own and
// the one at x 700, beyond the 640 pixel wide screen. Positions stay relative to blue, so 20 - 60
// gives -40 and the word must be read back as signed.
TEST_F(Overlap, CaptureTakesEveryMouseMessage) {
    setCapture(blue);
    click(20, Top + 20);
    mouse(HostEvent::MouseUp, 700, Top + 20);  // off the screen: still captured
    pump();
    EXPECT_TRUE(messagesTo(red, MsgLButtonDown).empty());
    auto downs = messagesTo(blue, MsgLButtonDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(lowWord(downs[0].lParam), -40);
    EXPECT_EQ(messagesTo(blue, MsgLButtonUp).size(), 2u);
    releaseCapture();
    click(20, Top + 20);
    pump();
    EXPECT_EQ(messagesTo(red, MsgLButtonDown).size(), 1u);
}

TEST_F(Overlap, ClicksOffTheScreenAreDropped) {
    // These sit just past each edge: valid x runs from 0 to 639 and valid y from 0 to 479. Without
    // a capture not even the main window may hear of such a click.
    const int outside[][2] = {{-1, 100}, {640, 100}, {100, -1}, {100, 480}, {2000, 2000}};
    for (auto& p : outside) click(p[0], p[1]);
    pump();
    EXPECT_TRUE(received.empty());
}

TEST_F(WindowTest, MouseMoveSetsTheClassCursor) {
    static const uint8_t bits[2] = {0xFF, 0xFF}, mask[2] = {0xFF, 0xFF};
    registerCursor("TestCross", 8, 2, bits, mask, 3, 1);
    static Brush white{false, White};
    WndClass c;
    c.name = "TestCursorClass";
    c.proc = defWindowProc;
    c.background = &white;
    c.cursor = loadCursor(nullptr, "TestCross");
    registerClass(c);
    EXPECT_EQ(loadCursor(nullptr, "TestCross"), c.cursor);
    createWindow("TestCursorClass", nullptr, StyleChild | StyleVisible, 0, 0, 50, 50, mainWnd, nullptr, nullptr);
    mouse(HostEvent::MouseMove, 10, Top + 10);
    pump();
    // The fake host's cursor starts out null, and null also stands for the standard arrow. Seeing
    // the class cursor here first is what gives the null check at the end its meaning.
    ASSERT_NE(fake.cursor, nullptr);
    EXPECT_EQ(fake.cursor->width, 8);
    EXPECT_EQ(fake.cursor->hotX, 3);
    mouse(HostEvent::MouseMove, 300, Top + 300);  // the main class has the standard arrow
    pump();
    EXPECT_EQ(fake.cursor, nullptr);
}

using qbxtest::keyEvent;

// One row of the key table: the host events pushed as a batch, and what the focus window must get
// from them.
struct KeyCase {
    const char* name;
    std::vector<HostEvent> events;
    std::vector<int> chars;  // MsgChar codes the focus window receives
    int keyDowns, sysKeyDowns;
};

// Return, backspace, tab, escape and Ctrl+letter make their character from the key press alone,
// Ctrl+C giving 3. A printable key makes it from the text event that follows, so 'a' must arrive
// once and not twice. With Alt held the press becomes a system key message and the text is
// dropped.
TEST_F(Overlap, KeysBecomeKeyAndCharacterMessagesOfTheFocusWindow) {
    const KeyCase cases[] = {
        {"return", {keyEvent(HostEvent::KeyDown, KeyReturn, '\r')}, {13}, 1, 0},
        {"backspace tab escape",
         {keyEvent(HostEvent::KeyDown, KeyBack, 0), keyEvent(HostEvent::KeyDown, KeyTab, 0),
          keyEvent(HostEvent::KeyDown, KeyEscape, 0)},
         {8, 9, 27},
         3,
         0},
        {"ctrl+c", {keyEvent(HostEvent::KeyDown, 'C', 'c', false, true)}, {3}, 1, 0},
        {"printable a", {keyEvent(HostEvent::KeyDown, 'A', 'a'), keyEvent(HostEvent::Text, 0, 'a')}, {'a'}, 1, 0},
        {"alt+e", {keyEvent(HostEvent::KeyDown, 'E', 'e', true), keyEvent(HostEvent::Text, 0, 'e', true)}, {}, 0, 1},
        {"arrow", {keyEvent(HostEvent::KeyDown, KeyLeft, 0)}, {}, 1, 0},
    };
    setFocus(red);
    for (const KeyCase& c : cases) {
        // Cleared for each row, so the counts below belong to one case.
        received.clear();
        for (const HostEvent& ev : c.events) push(ev);
        pump();
        std::vector<int> chars;
        for (const Received& r : messagesTo(red, MsgChar)) chars.push_back(r.wParam);
        EXPECT_EQ(chars, c.chars) << c.name;
        EXPECT_EQ(int(messagesTo(red, MsgKeyDown).size()), c.keyDowns) << c.name;
        EXPECT_EQ(int(messagesTo(red, MsgSysKeyDown).size()), c.sysKeyDowns) << c.name;
        EXPECT_TRUE(messagesTo(blue, MsgChar).empty()) << c.name;
    }
}

std::vector<Wnd*> charsTo;
// Does not append to received, so characters that reach this window are seen only in charsTo.
int32_t takesFocusOnClick(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (msg == MsgLButtonDown) setFocus(wnd);
    if (msg == MsgChar) charsTo.push_back(wnd);
    return defWindowProc(wnd, msg, wParam, lParam);
}

// The focus moves only when the press is dispatched, while the typed 'x' is already waiting at the
// host. Its target must therefore be chosen after that dispatch; chosen for the whole batch in
// advance, it would be red.
TEST_F(Overlap, TypingRightAfterAClickReachesTheWindowTheClickFocused) {
    WndClass c;
    c.name = "TestTakesFocus";
    c.proc = takesFocusOnClick;
    ASSERT_TRUE(registerClass(c));
    Wnd* field = child("TestTakesFocus", 300, 10, 100, 40);
    pump();
    setFocus(red);
    charsTo.clear();
    // One batch from the host: the click and the typing behind it.
    click(320, Top + 20);
    push(keyEvent(HostEvent::Text, 0, 'x'));
    pump();
    EXPECT_EQ(focusWindow(), field);
    EXPECT_EQ(charsTo, (std::vector<Wnd*>{field}));
    EXPECT_TRUE(messagesTo(red, MsgChar).empty());
}

// The test never calls setFocus, so no window holds the focus and the Return press has to end up
// at the main window.
TEST_F(Overlap, WithoutFocusKeysGoToTheActiveWindow) {
    push(keyEvent(HostEvent::KeyDown, KeyReturn, 0));
    pump();
    EXPECT_EQ(messagesTo(mainWnd, MsgChar).size(), 1u);
}

// Table entries are lower-case characters but the keys arrive as key codes, so 'E' must match 'e'.
// Windows numbers F1 as 0x70, which is also the character 'p', yet Alt+F1 must not send 301. The
// focus is on a child, and the commands still go to the main window.
TEST_F(WindowTest, AltAcceleratorsSendCommandsToTheMainWindow) {
    static const AccelDef table[] = {{'e', 199}, {';', 302}, {'1', 311}, {'p', 301}};
    registerAccelerators("TestAccel", table, 4);
    Accel* accel = loadAccelerators(nullptr, "TestAccel");
    ASSERT_NE(accel, nullptr);
    Wnd* w = child("TestWhite", 0, 0, 10, 10);
    setFocus(w);
    received.clear();
    const uint16_t keys[] = {'E', ';', '1', 'X', KeyF1};
    for (uint16_t k : keys) push(keyEvent(HostEvent::KeyDown, k, 0, true));
    pump(accel);
    std::vector<int> commands;
    for (const Received& r : messagesTo(mainWnd, MsgCommand)) {
        commands.push_back(r.wParam);
        // The 1 marks an accelerator; a command chosen from the menu carries 0 here.
        EXPECT_EQ(r.lParam, 1);
    }
    EXPECT_EQ(commands, (std::vector<int>{199, 302, 311}));
    EXPECT_TRUE(messagesTo(w, MsgChar).empty());
    push(keyEvent(HostEvent::KeyDown, 'E', 0));  // without Alt: no accelerator
    pump(accel);
    // Still the three commands from before: the list was not cleared, so a fourth would mean that
    // the plain key had matched.
    EXPECT_EQ(messagesTo(mainWnd, MsgCommand).size(), 3u);
}

struct CaretTest : WindowTest {
    Wnd* w = nullptr;
    void SetUp() override {
        WindowTest::SetUp();
        // A white window makes the caret easy to read, since inverting white gives black.
        w = child("TestWhite", 100, 100, 100, 100);
        pump();
    }
};

TEST_F(CaretTest, SolidCaretInvertsItsBlockWhileShown) {
    // With no bitmap the caret is a solid block of the given size. Placed at (5, 5) it covers x
    // 105 to 106 and y 105 to 114 on the screen below Top, so 107 and 115 are the first pixels
    // outside.
    ASSERT_TRUE(createCaret(w, nullptr, 2, 10));
    setCaretPos(5, 5);
    EXPECT_EQ(pixel(105, Top + 105), White);  // created hidden
    showCaret(w);
    EXPECT_EQ(pixel(105, Top + 105), Black);
    EXPECT_EQ(pixel(106, Top + 114), Black);
    EXPECT_EQ(pixel(107, Top + 105), White);
    EXPECT_EQ(pixel(105, Top + 115), White);
    hideCaret(w);
    EXPECT_EQ(pixel(105, Top + 105), White);
    showCaret(w);
    showWindow(w, Show::Hide);
    EXPECT_EQ(pixel(105, Top + 105), Grey);
    showWindow(w, Show::Show);
    // The caret comes back with its window, without another showCaret, once the window has been
    // repainted.
    pump();
    EXPECT_EQ(pixel(105, Top + 105), Black);
    destroyCaret();
    EXPECT_EQ(pixel(105, Top + 105), White);
}

TEST_F(CaretTest, BitmapCaretInvertsOnlyItsSetPixelsAndHidesUnderWindowsAbove) {
    const uint8_t bits[] = {0x05, 0x02};  // row 0: x 0 and 2 set; row 1: x 1 set
    Bitmap* bm = createMonoBitmap(3, 2, bits);
    // The size is passed as 0 by 0, so the 3 by 2 shape comes from the bitmap.
    createCaret(w, bm, 0, 0);
    // Deleted before the caret is ever shown: the caret must draw without the caller's bitmap.
    deleteBitmap(bm);
    setCaretPos(0, 0);
    showCaret(w);
    std::string rows;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) rows += pixel(100 + x, Top + 100 + y) == Black ? '#' : '.';
    EXPECT_EQ(rows, "#.#.#.");
    // The popup covers the caret's two left columns, so column 2 of row 0 is the part that must
    // still show.
    popup("TestBlue", 100, Top + 100, 2, 2);
    pump();
    EXPECT_EQ(pixel(100, Top + 100), Blue);
    EXPECT_EQ(pixel(102, Top + 100), Black);
}

TEST_F(WindowTest, ScreenshotIsTheComposedScreen) {
    child("TestRed", 0, 0, 30, 30);
    pump();
    std::string path = ::testing::TempDir() + "window_shot.png";
    ASSERT_TRUE(saveScreenshot(path.c_str()));
    Surface back;
    ASSERT_TRUE(loadPng(path.c_str(), back));
    // The whole image is compared, so the saved file must give back each pixel of the screen
    // unchanged.
    EXPECT_EQ(back.pixels, screen().pixels);
    EXPECT_EQ(back.at(10, Top + 10), Red);
    std::remove(path.c_str());
}

TEST_F(WindowTest, HostServices) {
    messageBeep();
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_TRUE(flashWindow(mainWnd, true));
    EXPECT_TRUE(fake.flashed);
    showWindow(mainWnd, Show::Minimize);
    EXPECT_TRUE(isMinimized(mainWnd));
    showWindow(mainWnd, Show::Restore);
    EXPECT_FALSE(isMinimized(mainWnd));
    // Room for four characters and the terminator: "Main" just fits, and a longer title is cut.
    // The return value counts the characters copied, not the full length of the title.
    char title[5];
    EXPECT_EQ(windowText(mainWnd, title, sizeof title), 4);
    EXPECT_STREQ(title, "Main");
    setWindowText(mainWnd, "Quillbex");
    EXPECT_EQ(windowText(mainWnd, title, sizeof title), 4);
    EXPECT_STREQ(title, "Quil");
}

}  // namespace
