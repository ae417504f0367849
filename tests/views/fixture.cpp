/*
 * Builds a main window with the three views for each test, feeds them input and clock time, and
 * compares pixels of the composed screen with what they should be. The view procedures are wrapped
 * so that their paint messages go into one shared list, which SetUp empties after the first paints
 * and paints() counts. Input helpers push an event and then pump, so its handlers have run when
 * they return. Text checks draw the expected text into a Scratch bitmap and compare it through
 * at().
 */
#include "fixture.h"

#include <algorithm>
#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "platform/font.h"
#include "platform/resource.h"
#include "protocol/data.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "support/client/graphics.h"
#include "support/events.h"
#include "support/trace.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

using namespace plat;

namespace viewtest {

namespace {

// Holds one entry per paint message, so a window painted twice stands here twice.
std::vector<const Wnd*> painted;

// The procedure is a template argument because a window class takes a plain function; each view
// thus gets its own wrapper that knows where to forward.
template <WndProc proc>
int32_t counting(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (msg == MsgPaint) painted.push_back(wnd);
    return proc(wnd, msg, wParam, lParam);
}

int32_t plainProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    return defWindowProc(wnd, msg, wParam, lParam);
}

void registerViewClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WndClass c;
    c.background = stockBrush(Stock::LightGreyBrush);
    c.name = "ViewsMain";
    c.proc = plainProc;
    registerClass(c);
    c.background = stockBrush(Stock::BlackBrush);
    c.name = "ViewsTactical";
    c.proc = counting<TACTICALWNDPROC>;
    registerClass(c);
    c.name = "ViewsGalactic";
    c.proc = counting<GALACTICWNDPROC>;
    registerClass(c);
    c.name = "ViewsInfo";
    c.proc = counting<INFOWNDPROC>;
    registerClass(c);
}

// Null means that no pacing timer runs; TearDown relies on this to decide whether there is one to
// kill.
void (*pacingFn)(uint32_t) = nullptr;
uint32_t lastTick = 0;

void pacingTick(Wnd*, uint16_t, uint16_t, uint32_t time) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 0x20.
    uint32_t elapsed = time - lastTick;
    lastTick = time;
    if (pacingFn) pacingFn(elapsed);
}

constexpr uint16_t kPacingTimer = 7;

// A scratch colour bitmap with its own memory context.
struct Scratch {
    // Must stay declared before old, whose initializer selects bm into dc; members are initialised
    // in declaration order.
    Dc* dc = createMemoryDc(nullptr);
    Bitmap* bm;
    Bitmap* old;
    Scratch(int w, int h) : bm(createCompatibleBitmap(nullptr, w, h)), old(selectBitmap(dc, bm)) {}
    ~Scratch() {
        // Puts the first bitmap back so that bm is no longer selected when it is deleted.
        selectBitmap(dc, old);
        deleteDc(dc);
        deleteBitmap(bm);
    }
};

}  // namespace

void ViewsTest::SetUpTestSuite() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    qbxtest::loadClientGraphics();
    Module* ships = loadLibrary(QBX_BIN_DIR "/SHIP.DLL");
    ASSERT_NE(ships, nullptr) << "build the shipdll target first";
    LoadShipBitmaps(ships);
    freeLibrary(ships);  // the pictures are copies
}

void ViewsTest::TearDownTestSuite() {}

void ViewsTest::SetUp() {
    registerViewClasses();
    InitDefaultOptions();
    SetColors();
    ResetGameData();
    mainWnd = createWindow("ViewsMain", "Views", StylePopup | StyleVisible, 0, 0, ScreenWidth, ScreenHeight, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(mainWnd, nullptr);
    // Where the play screen puts them.
    tactical = createWindow("ViewsTactical", nullptr, StyleChild | StyleVisible, 1, 1, 375, 375, mainWnd, nullptr, nullptr);
    galactic = createWindow("ViewsGalactic", nullptr, StyleChild | StyleVisible, 375, 1, 251, 251, mainWnd, nullptr, nullptr);
    // Column 375 belongs to tactical (1 to 375) as well as to this view and galactic, so their
    // client column 0 lies under it. Downwards the two meet exactly: 1 + 251 = 252.
    info = createWindow("ViewsInfo", nullptr, StyleChild | StyleVisible, 375, 252, 251, 123, mainWnd, nullptr, nullptr);
    ASSERT_TRUE(tactical && galactic && info);
    InitTactical();
    InitGalactic();
    InitInfo();
    pump();
    painted.clear();
    qbxtest::traceLines().clear();
}

void ViewsTest::TearDown() {
    if (pacingFn) killTimer(mainWnd, kPacingTimer);
    pacingFn = nullptr;
    setFocus(nullptr);
    destroyWindow(mainWnd);
    pump();
    // Compared only after the pump, when messages left by the destruction have been handled.
    EXPECT_TRUE(beforeWindows.unchanged());
}

void ViewsTest::pump() { session.pump(); }

Color ViewsTest::at(Wnd* w, int x, int y) {
    // Composed anew at each call, so pixels just drawn count; a window that is only invalidated
    // needs a pump first.
    composeScreen();
    Point p = clientToScreen(w, Point{x, y});
    return screen().at(p.x, p.y);
}

int ViewsTest::paints(Wnd* w) const { return int(std::count(painted.begin(), painted.end(), w)); }

void ViewsTest::startPacing(void (*fn)(uint32_t)) {
    pacingFn = fn;
    // Makes the first call report the time since now, not since tick 0 or an earlier test's last
    // tick.
    lastTick = tickCount();
    setTimer(mainWnd, kPacingTimer, 1, pacingTick);
}

void ViewsTest::advance(uint32_t ms) {
    session.advance(ms);
}

void ViewsTest::mouse(HostEvent::Type type, Wnd* w, int x, int y, uint8_t button, bool shift, bool ctrl) {
    Point p = clientToScreen(w, Point{x, y});
    session.push(qbxtest::mouseEvent(type, p.x, p.y, button, shift, ctrl));
    pump();
}

void ViewsTest::typeChar(char c) {
    session.type(std::string(1, c));
    pump();
}

::testing::AssertionResult ViewsTest::showsPicture(Wnd* w, int x, int y, const Bitmap* bm, int pw, int ph, Color fg,
                                                   Color bg) {
    if (!bm) return ::testing::AssertionFailure() << "no picture";
    for (int py = 0; py < ph; ++py)
        for (int px = 0; px < pw; ++px) {
            Color want = bm->surface.at(px, py) ? bg : fg;
            Color got = at(w, x + px, y + py);
            if (got != want)
                return ::testing::AssertionFailure() << "at (" << x + px << ", " << y + py << ") got " << std::hex << got
                                                     << " want " << want;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ViewsTest::showsText(Wnd* w, int x, int y, Font* font, const char* text, Color fg, Color bg,
                                                const Rect* within) {
    const int n = int(std::strlen(text));
    Scratch probe(1, 1);
    selectFont(probe.dc, font);
    const Size size = textExtent(probe.dc, text, n);
    Scratch s(size.cx, size.cy);
    selectFont(s.dc, font);
    setTextColor(s.dc, fg);
    setBkColor(s.dc, bg);
    textOut(s.dc, 0, 0, text, n);
    int inked = 0;
    for (int py = 0; py < size.cy; ++py)
        for (int px = 0; px < size.cx; ++px) {
            Color want = s.bm->surface.at(px, py);
            inked += want == fg;
            // Outside the box, ink is an error and background is ignored. With a box from row 104
            // and text at y = 103, the cell's first row must hold no ink, but the screen may show
            // anything there.
            if (within && !within->contains(x + px, y + py)) {
                if (want == fg) return ::testing::AssertionFailure() << "\"" << text << "\" inks outside its box";
                continue;
            }
            Color got = at(w, x + px, y + py);
            if (got != want)
                return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x + px << ", " << y + py << ") got "
                                                     << std::hex << got << " want " << want;
        }
    // Without this a blank text would pass by matching background alone.
    if (!inked) return ::testing::AssertionFailure() << "\"" << text << "\" has no ink in this font";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ViewsTest::showsLetter(Wnd* w, int x, int y, Font* font, char letter, Color fg, bool bold) {
    Scratch probe(1, 1);
    selectFont(probe.dc, font);
    const Size size = textExtent(probe.dc, &letter, 1);
    // One column more, for the second strike of a bold letter; for a plain one it must show bare
    // background.
    const int width = size.cx + 1;
    Scratch s(width, size.cy);
    selectFont(s.dc, font);
    setTextColor(s.dc, fg);
    // An opaque second strike would paint its background over the ink of the first.
    setBkMode(s.dc, BkMode::Transparent);
    textOut(s.dc, 0, 0, &letter, 1);
    if (bold) textOut(s.dc, 1, 0, &letter, 1);
    for (int py = 0; py < size.cy; ++py)
        for (int px = 0; px < width; ++px) {
            Color want = s.bm->surface.at(px, py), got = at(w, x + px, y + py);
            if (got != want)
                return ::testing::AssertionFailure() << "'" << letter << "' at (" << x + px << ", " << y + py << ") got "
                                                     << std::hex << got << " want " << want;
        }
    return ::testing::AssertionSuccess();
}

Size ViewsTest::textSize(Font* font, const char* text) {
    Scratch probe(1, 1);
    selectFont(probe.dc, font);
    return textExtent(probe.dc, text, int(std::strlen(text)));
}

Rect ViewsTest::boundsOf(Wnd* w, const Rect& r, Color c) {
    // Starts empty and grows by one-pixel boxes with exclusive right and bottom: a lone pixel (3,
    // 4) gives {3, 4, 4, 5}.
    Rect box;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (at(w, x, y) == c) box = unite(box, Rect{x, y, x + 1, y + 1});
    return box;
}

// True for an empty r, as no pixel is looked at.
bool ViewsTest::allOf(Wnd* w, const Rect& r, Color c) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (at(w, x, y) != c) return false;
    return true;
}

}  // namespace viewtest
