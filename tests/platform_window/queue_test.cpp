// Timers on a driven clock, the idle wait and the quit message.
#include <vector>

#include "fixture.h"

using namespace plat;
using namespace wintest;

namespace {

// Checks how the message queue deals with time: timers, the wait of an idle program and the end of
// the message loop. The clock is fake and moves only when a test sets it, so due times can be
// checked to the millisecond; the numbers count from a start at 5000. Timer callbacks are plain
// functions without a fixture pointer, so they record into this shared list, which SetUp empties
// for each test.
std::vector<uint32_t> ticks;
void onTick(Wnd*, uint16_t msg, uint16_t id, uint32_t time) {
    if (msg == MsgTimer) ticks.push_back(time);
}

struct Timers : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        ticks.clear();
    }
    // Timers are looked at only while the queue is pumped, so moving the clock alone would fire
    // nothing.
    void at(uint32_t ms) {
        fake.now = ms;
        pump();
    }
};

TEST_F(Timers, FloorRepeatAndNoBacklog) {
    uint16_t id = setTimer(nullptr, 0, 1, onTick);
    ASSERT_NE(id, 0);
    at(5005);
    EXPECT_TRUE(ticks.empty());  // 1 ms asked, the floor is 10
    at(5010);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{5010}));
    at(5020);
    at(5500);  // far too late: still one tick
    EXPECT_EQ(ticks, (std::vector<uint32_t>{5010, 5020, 5500}));
    // The next tick is counted from the late one at 5500, not from the old 10 ms grid, so 5509 is
    // too early and 5510 is due.
    at(5509);
    EXPECT_EQ(ticks.size(), 3u);
    at(5510);
    EXPECT_EQ(ticks.size(), 4u);
    EXPECT_TRUE(killTimer(nullptr, id));
    at(6000);
    EXPECT_EQ(ticks.size(), 4u);
}

TEST_F(Timers, IdleProgramTicksTenTimesASecondUntilSomethingHappens) {
    uint16_t id = setTimer(nullptr, 0, 1, onTick);
    postMessage(mainWnd, MsgUser, 0, 0);
    at(5000);  // activity at 5000
    ticks.clear();
    for (uint32_t t = 5010; t <= 7000; t += 10) at(t);
    // Every 10 ms for the first second, then every 100 ms.
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0], 5010u);
    // Tick i comes at 5010 + 10 * i up to index 99 at 6000; ten more from 6100 to 7000 make 110.
    EXPECT_EQ(ticks[98], 5990u);
    EXPECT_EQ(ticks[99], 6000u);
    EXPECT_EQ(ticks[100], 6100u);
    EXPECT_EQ(ticks.back(), 7000u);
    EXPECT_EQ(ticks.size(), 110u);
    // A message brings the normal tick back at once.
    postMessage(mainWnd, MsgUser, 0, 0);
    at(7005);
    // Drops whatever 7005 brought, so that only the pace after the message is compared.
    ticks.clear();
    at(7015);
    at(7025);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{7015, 7025}));
    killTimer(nullptr, id);
}

TEST_F(Timers, WindowTimersArriveAsMessagesBesideOthers) {
    Wnd* w = child("TestWhite", 0, 0, 10, 10);
    pump();
    received.clear();
    EXPECT_EQ(setTimer(w, 7, 30, nullptr), 7);
    uint16_t anon = setTimer(nullptr, 0, 20, onTick);
    // Without a window the id passed in is not used; each such timer gets its own, even with the
    // same callback.
    EXPECT_NE(setTimer(nullptr, 0, 20, onTick), anon);
    at(5020);
    // Both callback timers are due at 5020, while the window's 30 ms timer must stay silent until
    // 5030.
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_TRUE(messagesTo(w, MsgTimer).empty());
    at(5030);
    auto msgs = messagesTo(w, MsgTimer);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].wParam, 7);
    destroyWindow(w);  // its timer goes with it
    EXPECT_FALSE(killTimer(w, 7));
    killTimer(nullptr, anon);
    // Takes the second callback timer to have the id right after the first.
    killTimer(nullptr, uint16_t(anon + 1));
}

TEST_F(Timers, TwoEmptyPeeksWaitOnceUntilTheNextTimer) {
    uint16_t id = setTimer(nullptr, 0, 50, onTick);
    Message m;
    busy();
    int w0 = fake.waits;
    int presentsBefore = fake.presents;
    // The first empty peek returns at once, so a program can do idle work; only a second one in a
    // row waits.
    EXPECT_FALSE(peekMessage(&m, true));
    EXPECT_EQ(fake.waits, w0);
    EXPECT_FALSE(peekMessage(&m, true));
    EXPECT_EQ(fake.waits, w0 + 1);
    // The deadline is a point on the clock, 5000 + 50, not a length of time. With no timer left it
    // is UINT32_MAX.
    EXPECT_EQ(fake.lastDeadline, 5050u);
    EXPECT_EQ(fake.lastFdCount, 0);
    EXPECT_GE(fake.presents, presentsBefore);
    int presents = fake.presents;
    EXPECT_FALSE(peekMessage(&m, true));
    EXPECT_EQ(fake.waits, w0 + 2);
    EXPECT_EQ(fake.presents, presents);  // nothing changed: nothing presented again
    killTimer(nullptr, id);
    EXPECT_FALSE(peekMessage(&m, true));
    EXPECT_EQ(fake.lastDeadline, UINT32_MAX);
    postMessage(mainWnd, MsgUser, 0, 0);  // a message ends the idle run
    EXPECT_TRUE(peekMessage(&m, true));
    EXPECT_FALSE(peekMessage(&m, true));
    // This is the first empty peek of a new run, so the count stays where the peek before the
    // message left it.
    EXPECT_EQ(fake.waits, w0 + 3);
}

TEST_F(WindowTest, ChangedScreenIsPresentedBeforeWaiting) {
    Message m;
    child("TestRed", 0, 0, 10, 10);
    while (peekMessage(&m, true)) dispatchMessage(&m);
    int presents = fake.presents;
    int waits = fake.waits;
    peekMessage(&m, true);  // the second empty peek in a row
    EXPECT_EQ(fake.waits, waits + 1);
    EXPECT_EQ(fake.presents, presents + 1);
}

TEST_F(WindowTest, InputArrivingDuringTheWaitIsTakenAtOnce) {
    Message m;
    busy();
    EXPECT_FALSE(peekMessage(&m, true));
    int waits = fake.waits;
    HostEvent ev;
    ev.type = HostEvent::Text;
    ev.ch = 'q';
    fake.arriveOnWait.push_back(ev);
    // This second empty peek waits, and the same call returns the character that arrived
    // meanwhile.
    EXPECT_TRUE(peekMessage(&m, true));
    EXPECT_EQ(fake.waits, waits + 1);
    EXPECT_EQ(m.msg, MsgChar);
    EXPECT_EQ(m.wParam, 'q');
}

TEST_F(WindowTest, QuitMessageEndsGetMessageWithItsCode) {
    postMessage(mainWnd, MsgUser, 1, 0);
    postQuitMessage(3);
    Message m;
    EXPECT_TRUE(getMessage(&m));
    EXPECT_EQ(m.msg, MsgUser);
    // The false result ends a message loop, yet the message is still filled in with MsgQuit.
    EXPECT_FALSE(getMessage(&m));
    EXPECT_EQ(m.msg, MsgQuit);
    EXPECT_EQ(quitCode(), 3);
}

TEST_F(WindowTest, HostQuitClosesTheMainWindow) {
    HostEvent ev;
    ev.type = HostEvent::Quit;
    push(ev);
    Wnd* w = mainWnd;
    pump();
    EXPECT_EQ(messagesTo(w, MsgClose).size(), 1u);
    EXPECT_FALSE(isWindow(w));
    // The window is already destroyed, so the fixture must not keep pointing at it.
    mainWnd = nullptr;
}

}  // namespace
