// The two views as input surfaces: focus follows the mouse, and keys and
// clicks reach the relay as key packets on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "input/input.h"
#include "link/serial.h"
#include "platform/comm.h"
#include "settings/options.h"
#include "support/pty.h"

using namespace plat;

namespace viewtest {
namespace {

using Bytes = std::vector<uint8_t>;

// Connects the program's serial port to a pseudo-terminal, so the tests read the bytes that really
// leave it.
struct ViewInput : ViewsTest {
    void SetUp() override {
        ViewsTest::SetUp();
        ASSERT_TRUE(line.ok());
        // The device path must be set before SerialOpen uses it. Port option 0 selects COM1, the
        // name mapped here.
        setPortDevice("COM1", line.slavePath().c_str());
        options.comPort = 0;
        SerialOpen();
        ASSERT_GE(idModemDev, 0);
        InitDefaultKeyType();
    }
    void TearDown() override {
        // The port is closed while the pseudo-terminal still exists, since line is a member and
        // outlives this call.
        SerialClose();
        ViewsTest::TearDown();
    }
    // Takes the bytes away, so the next call sees only what was sent after this one.
    Bytes sent() { return line.drain(50); }

    qbxtest::PtyPair line;
};

TEST_F(ViewInput, FocusFollowsTheMouseBetweenTheViews) {
    mouse(HostEvent::MouseMove, tactical, 10, 10);
    EXPECT_EQ(focusWindow(), tactical);
    mouse(HostEvent::MouseMove, galactic, 10, 10);
    EXPECT_EQ(focusWindow(), galactic);
    // Losing the focus makes the view ask for it again on the next move.
    mouse(HostEvent::MouseMove, tactical, 20, 20);
    EXPECT_EQ(focusWindow(), tactical);
    mouse(HostEvent::MouseMove, tactical, 21, 20);
    EXPECT_EQ(focusWindow(), tactical);
    EXPECT_TRUE(sent().empty());
}

TEST_F(ViewInput, KeysGoOutWithTheLastMousePositionAndTheViewsNumber) {
    mouse(HostEvent::MouseMove, tactical, 120, 80);
    typeChar('t');
    // After the type byte and the key come 19 bits, padded with zeros: one for the view, nine for
    // x and nine for y. View 0 at (120, 80) gives 1E 0A 00; view 1 at (37, 201) gives 89 59 20.
    EXPECT_EQ(sent(), (Bytes{0x01, 't', 0x1E, 0x0A, 0x00}));
    typeChar('3');
    EXPECT_EQ(sent(), (Bytes{0x05, 0x33}));

    mouse(HostEvent::MouseMove, galactic, 37, 201);
    typeChar('3');
    // A digit travels without a position. The galactic view sets the top bit: 0x33 becomes 0xB3.
    EXPECT_EQ(sent(), (Bytes{0x05, 0xB3}));
    typeChar('f');
    EXPECT_EQ(sent(), (Bytes{0x01, 'f', 0x89, 0x59, 0x20}));
}

TEST_F(ViewInput, ButtonsFireAtTheClickedPixel) {
    struct Case { uint8_t button; bool shift, ctrl; uint8_t key; } cases[] = {
        {0, false, false, 't'}, {0, true, false, 't'}, {0, false, true, 'p'}, {1, false, false, 'k'}, {2, false, false, 'p'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        mouse(HostEvent::MouseDown, tactical, 120, 80, c.button, c.shift, c.ctrl);
        mouse(HostEvent::MouseUp, tactical, 120, 80, c.button, c.shift, c.ctrl);
        // One packet for the press and release together, so the release must add nothing.
        EXPECT_EQ(sent(), (Bytes{0x01, c.key, 0x1E, 0x0A, 0x00}));
        mouse(HostEvent::MouseDown, galactic, 37, 201, c.button, c.shift, c.ctrl);
        mouse(HostEvent::MouseUp, galactic, 37, 201, c.button, c.shift, c.ctrl);
        EXPECT_EQ(sent(), (Bytes{0x01, c.key, 0x89, 0x59, 0x20}));
    }
    // The click is also the position later keys aim at.
    mouse(HostEvent::MouseMove, galactic, 5, 5);
    mouse(HostEvent::MouseDown, galactic, 37, 201);
    mouse(HostEvent::MouseUp, galactic, 37, 201);
    // Throws away the click's own packet, leaving only the key's for the comparison.
    sent();
    typeChar('t');
    EXPECT_EQ(sent(), (Bytes{0x01, 't', 0x89, 0x59, 0x20}));
}

}  // namespace
}  // namespace viewtest
