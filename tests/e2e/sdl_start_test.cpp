// The real program in a real window: it comes up under Xvfb with its menu
// bar, console and corner window, opens its port, and Alt+E ends it after
// the destroy sequence, which hangs up the line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/png.h"
#include "support/desktop.h"
#include "support/pty.h"

using namespace qbxtest;

namespace {

TEST(SdlProgram, StartsInAWindowAndAltEEndsIt) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool come with scripts/setup.sh";
    Xvfb x;
    ASSERT_TRUE(x.ok());
    PtyPair line;
    ASSERT_TRUE(line.ok());
    line.holdSlave();
    const std::string shot =
        (std::filesystem::temp_directory_path() / ("qbxsdlstart_" + std::to_string(getpid()) + ".png")).string();
    std::remove(shot.c_str());
    char configHome[] = "/tmp/qbxsdlcfgXXXXXX";
    ASSERT_NE(mkdtemp(configHome), nullptr);
    pid_t program = spawn({QBX_BIN_DIR "/quillbex", "--scale", "1", "--port", "COM2=" + line.slavePath(),
                           "--screenshot", shot},
                          {"DISPLAY=" + x.display(), std::string("XDG_CONFIG_HOME=") + configHome});
    ASSERT_GT(program, 0);
    std::string wid = run(x.display(), "timeout 20 xdotool search --sync --name '^Quillbex$'");
    ASSERT_FALSE(wid.empty()) << "no window came up";
    line.releaseSlave();  // the program holds the line now

    run(x.display(), "xdotool windowfocus --sync " + wid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the first frame be shown
    run(x.display(), "xdotool key alt+e");
    int status = 0;
    ASSERT_TRUE(reap(program, 10000, &status)) << "Alt+E did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(line.hungUp(2000)) << "closing the port hangs up";

    plat::Surface screen;
    ASSERT_TRUE(plat::loadPng(shot.c_str(), screen));
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    // The menu bar is white with black titles; the console is white inside a
    // black border; the corner window sits at the right end of the strips.
    int dark = 0;
    for (int px = 0; px < 60; ++px) dark += screen.at(px, 8) == 0x000000 ? 1 : 0;
    EXPECT_GT(dark, 3) << "menu titles";
    EXPECT_EQ(screen.at(300, 200), 0xFFFFFFu) << "console";
    EXPECT_EQ(screen.at(300, 440), 0x808080u) << "main window's grey around the console";
    bool cornerDrawn = false;
    for (int py = 0; py < 18; ++py)
        for (int px = 604; px < 640; ++px) cornerDrawn |= screen.at(px, py) == 0x000000;
    EXPECT_TRUE(cornerDrawn) << "corner window";
    std::remove(shot.c_str());
    std::filesystem::remove_all(configHome);
}

// Without a scale the window is maximised at the largest scale that fits the
// display; a larger scale asked for is brought down to that one, and the
// program says so.
TEST(SdlProgram, TheWindowTakesTheLargestScaleThatFitsTheDisplay) {
    if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("xprop"))
        GTEST_SKIP() << "Xvfb, xdotool and xprop come with scripts/setup.sh";
    const struct {
        const char* scale;
        bool maximised;
        const char* said;
    } cases[] = {
        {"", true, ""},
        {"--scale 16", false, "quillbex: --scale 16 does not fit the display (1600 x 1200): the window is at 2\n"},
    };
    Xvfb x("1600x1200");
    ASSERT_TRUE(x.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        char dir[] = "/tmp/qbxsdlscaleXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        PtyPair line;
        ASSERT_TRUE(line.ok());
        line.holdSlave();
        const std::string err = std::string(dir) + "/stderr";
        pid_t program = spawn({"/bin/sh", "-c", "exec \"$0\" $3 --quit-after 4000 --port \"$1\" 2>\"$2\"",
                               QBX_BIN_DIR "/quillbex", "COM2=" + line.slavePath(), err, c.scale},
                              {"DISPLAY=" + x.display(), std::string("XDG_CONFIG_HOME=") + dir});
        ASSERT_GT(program, 0);
        std::string wid = run(x.display(), "timeout 20 xdotool search --sync --name '^Quillbex$'");
        ASSERT_FALSE(wid.empty()) << "no window came up";
        EXPECT_NE(run(x.display(), "xdotool getwindowgeometry " + wid).find("Geometry: 1280x960"), std::string::npos);
        // What a window manager reads to maximise it.
        const std::string state = run(x.display(), "timeout 10 xprop -id " + wid + " _NET_WM_STATE");
        EXPECT_EQ(state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos, c.maximised) << state;
        int status = -1;
        EXPECT_TRUE(reap(program, 10000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readAll(err), c.said);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
