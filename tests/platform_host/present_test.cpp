// What the SDL host's window shows under Xvfb, read back from the X server
// with xwd: a whole screen, then only a changed rectangle, at scales 1 to 4,
// each screen pixel exactly a scale x scale block; and the idle wait there,
// which the display and the descriptors given end, and no others.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/sdl_host.h"
#include "support/desktop.h"

using namespace plat;
using namespace qbxtest;

namespace {

uint32_t bigEndian(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

// A title no other test's window has, should two tests share a display.
std::string probeTitle() { return "QbxPresentProbe" + std::to_string(getpid()); }

// The probe window as the X server holds it (32 bits a pixel).
bool grabWindow(const std::string& display, Surface& out) {
    std::string path = ::testing::TempDir() + "qbx_present_" + std::to_string(getpid()) + ".xwd";
    run(display, "xwd -silent -name " + probeTitle() + " -out " + path);
    std::string b = readAll(path);
    std::remove(path.c_str());
    if (b.size() < 100) return false;
    auto field = [&](int i) { return bigEndian(b, size_t(i) * 4); };
    uint32_t headerSize = field(0), bitsPerPixel = field(11), bytesPerLine = field(12), colors = field(19);
    int width = int(field(4)), height = int(field(5));
    bool lsbFirst = field(7) == 0;
    size_t data = headerSize + size_t(colors) * 12;
    if (bitsPerPixel != 32 || b.size() < data + size_t(bytesPerLine) * size_t(height)) return false;
    out = Surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t at = data + size_t(y) * bytesPerLine + size_t(x) * 4;
            uint32_t v = lsbFirst ? uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                        uint32_t(uint8_t(b[at + 2])) << 16
                                  : bigEndian(b, at);
            out.at(x, y) = v & 0xFFFFFF;
        }
    return true;
}

// Every screen pixel different from its neighbours, so a block off by one shows.
Surface pattern(uint32_t salt) {
    Surface s(ScreenWidth, ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) s.at(x, y) = rgb(uint8_t(x * 7 + salt), uint8_t(y * 5), uint8_t(x ^ y));
    return s;
}

// Where the shown window differs from the screen scaled up, as "x,y", or empty.
std::string firstDifference(const Surface& shown, const Surface& screen, int scale) {
    if (shown.width != ScreenWidth * scale || shown.height != ScreenHeight * scale)
        return "window " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != screen.at(x / scale, y / scale)) return std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Polls the window for up to 5 s until it shows expected; the last difference otherwise.
std::string shownAs(const std::string& display, const Surface& expected, int scale) {
    std::string difference = "no window " + probeTitle() + " read back";
    waitFor(
        [&] {
            Surface shown;
            if (grabWindow(display, shown)) difference = firstDifference(shown, expected, scale);
            return difference.empty();
        },
        5000);
    return difference;
}

TEST(SdlPresent, AChangedRectangleReachesTheWindowExactlyScaledAndNothingElseMoves) {
    if (!onPath("Xvfb") || !onPath("xwd")) GTEST_SKIP() << "Xvfb and xwd come with scripts/setup.sh";
    Xvfb x("2560x1920");  // room for scale 4
    ASSERT_TRUE(x.ok());
    setenv("DISPLAY", x.display().c_str(), 1);
    // A wrong picture ends the test: each look waits up to 5 s, and all eight
    // would outlast the test's time limit, a hang in place of a failure.
    for (int scale : {1, 2, 3, 4}) {
        std::string error;
        std::unique_ptr<SdlHost> host;
        // A server just started on a machine packed with tests can turn the first
        // connection away; a few tries, within a bound.
        waitFor([&] { return (host = SdlHost::create(scale, error)) != nullptr; }, 3000);
        ASSERT_TRUE(host) << error;
        host->setTitle(probeTitle().c_str());
        Surface screen = pattern(0);
        const Rect whole{0, 0, ScreenWidth, ScreenHeight};
        host->present(screen, &whole, 1);
        ASSERT_EQ(shownAs(x.display(), screen, scale), "") << "scale " << scale << ", whole screen";

        // Only these two rectangles are said to change; the rest of the new screen
        // differs too, and must not appear.
        Surface next = pattern(101);
        const Rect changed[] = {{3, 5, 50, 9}, {601, 400, 640, 480}};
        Surface expected = screen;
        for (const Rect& r : changed)
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx) expected.at(xx, yy) = next.at(xx, yy);
        host->present(next, changed, 2);
        ASSERT_EQ(shownAs(x.display(), expected, scale), "") << "scale " << scale << ", two rectangles";
        EXPECT_EQ(host->lastFrame().pixels, expected.pixels) << "the screenshot copy";
    }
}

// On X the wait polls the display and the descriptors it is given, and no others.
TEST(SdlWait, EndsForTheGivenDescriptorsOnly) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb comes with scripts/setup.sh";
    Xvfb x;
    ASSERT_TRUE(x.ok());
    setenv("DISPLAY", x.display().c_str(), 1);
    std::string error;
    std::unique_ptr<SdlHost> host;
    waitFor([&] { return (host = SdlHost::create(1, error)) != nullptr; }, 3000);
    ASSERT_TRUE(host) << error;
    int idle[2], busy[2];
    ASSERT_EQ(pipe(idle), 0);
    ASSERT_EQ(pipe(busy), 0);
    ASSERT_EQ(write(busy[1], "x", 1), 1);
    const int fds[] = {idle[0], busy[0]};
    HostEvent ev;
    for (int i = 0; i < 20; ++i) {  // the window's own first events out of the way
        while (host->pollEvent(ev)) {
        }
        host->wait(fds, 1, host->nowMs() + 10);
    }
    // A late event of the window's own may end one wait early, not five.
    uint32_t longest = 0;
    for (int i = 0; i < 5 && longest < 150; ++i) {
        uint32_t start = host->nowMs();
        host->wait(fds, 1, start + 200);
        longest = std::max(longest, host->nowMs() - start);
    }
    EXPECT_GE(longest, 150u);
    uint32_t start = host->nowMs();
    host->wait(fds, 2, start + 5000);
    EXPECT_LT(host->nowMs() - start, 2500u);
    for (int fd : {idle[0], idle[1], busy[0], busy[1]}) close(fd);
}

}  // namespace
