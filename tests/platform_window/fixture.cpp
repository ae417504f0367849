/*
 * Sets up a small window system for each test: a fake host, a maximized main window with a menu,
 * and window classes whose shared procedure records each message before default handling. Tests
 * queue input in the fake host, pump turns it into dispatched messages, and the global record is
 * then searched. The classes are registered once per process, while host, windows and record are
 * renewed for each test.
 */
#include "fixture.h"

#include "platform/resource.h"
#include "support/events.h"

using namespace plat;

namespace wintest {

std::vector<Received> received;

namespace {

// Records before the default handling, so messages sent from within it come later in the list.
int32_t recordingProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    received.push_back(Received{wnd, msg, wParam, lParam});
    return defWindowProc(wnd, msg, wParam, lParam);
}

Brush greyBrush{false, Grey}, redBrush{false, Red}, blueBrush{false, Blue}, whiteBrush{false, White};

// A Popup opens a level that its End closes. The End after 312 closes the inner popup, so 308
// belongs to "Special" again; the last End closes the bar.
const MenuItemDef testMenu[] = {
    {MenuKind::Popup, 0, "File"},
    {MenuKind::Item, 101, "New"},
    {MenuKind::Separator, 0, nullptr},
    {MenuKind::Item, 105, "Abort\tAlt+A"},
    {MenuKind::Item, 199, "Exit\tAlt+E"},
    {MenuKind::End, 0, nullptr},
    {MenuKind::Popup, 0, "Special"},
    {MenuKind::Item, 304, "Receive Warning\tAlt+W"},
    {MenuKind::Popup, 0, "Receive Messages"},
    {MenuKind::Item, 311, "Receive \"To All\"\tAlt+1"},
    {MenuKind::Item, 312, "Receive \"To Team\"\tAlt+2"},
    {MenuKind::End, 0, nullptr},
    {MenuKind::Item, 308, "Reset Stats"},
    {MenuKind::End, 0, nullptr},
    {MenuKind::End, 0, nullptr},
};

}  // namespace

void registerTestClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerMenu("TestMenu", testMenu);
    WndClass c;
    c.proc = recordingProc;
    c.name = "TestMain";
    c.background = &greyBrush;
    c.menuName = "TestMenu";
    registerClass(c);
    // The same WndClass is reused, so without this the plain classes would get the menu as well.
    c.menuName = nullptr;
    c.name = "TestRed";
    c.background = &redBrush;
    registerClass(c);
    c.name = "TestBlue";
    c.background = &blueBrush;
    registerClass(c);
    c.name = "TestWhite";
    c.background = &whiteBrush;
    registerClass(c);
}

void WindowTest::SetUp() {
    setHost(&fake);
    registerTestClasses();
    mainWnd = createWindow("TestMain", "Main", StylePopup, UseDefault, UseDefault, UseDefault, UseDefault, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(mainWnd, nullptr);
    showWindow(mainWnd, Show::Maximize);
    pump();
    // Drops the messages of creation and maximizing, so a test sees only its own.
    received.clear();
}

void WindowTest::TearDown() {
    destroyWindow(mainWnd);
    destroyCaret();
    // Leftover input must not reach the pump below, which drains what the destruction posted. The
    // host is removed last because pump still needs it.
    fake.events.clear();
    pump();
    received.clear();
    setHost(nullptr);
}

Wnd* WindowTest::child(const char* cls, int x, int y, int w, int h, uint32_t style, Wnd* parent) {
    return createWindow(cls, nullptr, StyleChild | style, x, y, w, h, parent ? parent : mainWnd, nullptr, nullptr);
}

Wnd* WindowTest::popup(const char* cls, int x, int y, int w, int h, uint32_t style) {
    return createWindow(cls, nullptr, StylePopup | style, x, y, w, h, mainWnd, nullptr, nullptr);
}

void WindowTest::pump(const Accel* accel) {
    Message m;
    // The bound ends the loop even if messages keep producing new ones. A quit is skipped so that
    // the rest of the queue is still handled, and a key taken as an accelerator is not dispatched.
    for (int guard = 0; guard < 10000 && peekMessage(&m, true); ++guard) {
        if (m.msg == MsgQuit) continue;
        if (accel && translateAccelerator(mainWnd, accel, &m)) continue;
        translateMessage(&m);
        dispatchMessage(&m);
    }
}

Color WindowTest::pixel(int x, int y) {
    composeScreen();
    return screen().at(x, y);
}

void WindowTest::mouse(HostEvent::Type type, int x, int y, uint8_t button, bool shift, bool ctrl) {
    push(qbxtest::mouseEvent(type, x, y, button, shift, ctrl));
}

void WindowTest::busy() {
    Message m;
    // Serves as a marker: the loop stops on taking it, so its last peek was not an empty one.
    postMessage(nullptr, MsgUser, 0, 0);
    while (peekMessage(&m, true) && m.msg != MsgUser) dispatchMessage(&m);
}

std::vector<Received> WindowTest::messagesTo(const Wnd* w, uint16_t msg) const {
    std::vector<Received> out;
    for (const Received& r : received)
        if (r.wnd == w && r.msg == msg) out.push_back(r);
    return out;
}

}  // namespace wintest
