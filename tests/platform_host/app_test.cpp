// Command-line options and the start and stop of the platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "hosts/headless_host.h"
#include "platform/app.h"
#include "platform/comm.h"
#include "platform/dialog.h"
#include "platform/png.h"

using namespace plat;

namespace {

// Feeds command lines to parseAppOptions and starts and stops the platform on the headless host,
// checking the options, the scripted events and the frame saved at the end. parse puts a program
// name in front and resets opts, so nothing carries over from an earlier call, while help is left
// for the parser to set. The host and the port devices are global, so a test that starts the
// platform stops it again.
bool parse(std::vector<std::string> args, AppOptions& opts, bool& help) {
    args.insert(args.begin(), "quillbex");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    opts = AppOptions{};
    return parseAppOptions(int(argv.size()), argv.data(), opts, help);
}

// The process id keeps test runs going on at the same time from overwriting each other's files.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qbxapp_" + std::to_string(getpid()) + "_" + name)).string();
}

TEST(AppOptions, EveryOptionInBothForms) {
    AppOptions o;
    // Starts as true so that the check below proves the parser clears it.
    bool help = true;
    ASSERT_TRUE(parse({"--headless", "--script", "in.txt", "--screenshot=out.png", "--quit-after", "1500",
                       "--port", "COM2=/tmp/line", "--port=com4=exec:elxsim --stdio", "--port", "COM1=x",
                       "--scale=3", "extra",
                       "--replay", "game.qbx", "--speed=0.5", "--hold"},
                      o, help));
    EXPECT_FALSE(help);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "in.txt");
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.quitAfterMs, 1500);
    EXPECT_EQ(o.scale, 3);
    // Repeated ports are kept in order with their case unchanged. The value may itself contain '='
    // and spaces, as in com4=exec:elxsim --stdio.
    EXPECT_EQ(o.ports, (std::vector<std::string>{"COM2=/tmp/line", "com4=exec:elxsim --stdio", "COM1=x"}));
    EXPECT_EQ(o.rest, (std::vector<std::string>{"extra"}));
    EXPECT_EQ(o.replay, "game.qbx");
    EXPECT_EQ(o.speed, 0.5);
    EXPECT_TRUE(o.hold);
    // Recording needs a command line of its own because it is refused together with --replay.
    ASSERT_TRUE(parse({"--record=game.qbx"}, o, help));
    EXPECT_EQ(o.record, "game.qbx");

    ASSERT_TRUE(parse({}, o, help));
    EXPECT_FALSE(o.headless);
    // -1 stands for no quit time and 0 for no chosen scale. Neither can be given on the command
    // line, where both values are refused.
    EXPECT_EQ(o.quitAfterMs, -1);
    EXPECT_EQ(o.scale, 0);
    ASSERT_TRUE(parse({"--help"}, o, help));
    EXPECT_TRUE(help);
    EXPECT_NE(std::string(usageText()).find("--port COMn=DEVICE"), std::string::npos);
}

// What Exit does with changed options: asked, unless the command line or a
// script (which nobody watches) answers.
TEST(AppOptions, TheExitAnswer) {
    struct Case {
        std::vector<std::string> args;
        int answer;
    };
    // An answer of 0 means the user is asked. A script alone answers No, but an explicit --unsaved
    // wins over it, as the case with cancel shows.
    const Case cases[] = {
        {{}, 0},
        {{"--script", "s.txt"}, IdNo},
        {{"--unsaved", "save"}, IdYes},
        {{"--script", "s.txt", "--unsaved=cancel"}, IdCancel},
        {{"--unsaved", "discard"}, IdNo},
    };
    for (const Case& c : cases) {
        AppOptions o;
        bool help = false;
        ASSERT_TRUE(parse(c.args, o, help));
        EXPECT_EQ(o.exitAnswer, c.answer) << c.args.size();
    }
}

TEST(AppOptions, BadCommandLinesAreRefused) {
    // Covers missing and empty values, text after a number as in 2x, values out of range, a value
    // given to a plain switch, and options that exclude each other.
    const std::vector<std::vector<std::string>> bad = {
        {"--script"},
        {"--screenshot="},
        {"--quit-after", "soon"},
        {"--quit-after", "-1"},
        {"--scale", "0"},
        {"--scale", "2x"},
        {"--port", "COM5=/dev/ttyS4"},
        {"--port", "COM1"},
        {"--port", "COM1="},
        {"--port", "--headless"},
        {"--headless=1"},
        {"--speed", "-1"},
        {"--speed", "fast"},
        {"--record", "a.qbx", "--replay", "b.qbx"},
        {"--unsaved", "keep"},
    };
    for (const auto& args : bad) {
        AppOptions o;
        bool help = false;
        EXPECT_FALSE(parse(args, o, help)) << args[0] << (args.size() > 1 ? " " + args[1] : "");
    }
}

TEST(StartPlatform, HeadlessHostWithPortsScriptAndQuitAfter) {
    std::string scriptFile = tempPath("script.txt");
    // The steps at 100 and 900 ms lie on either side of the quit at 500 ms.
    std::ofstream(scriptFile) << "100 char a\n900 char b\n";
    AppOptions o;
    bool help = false;
    ASSERT_TRUE(parse({"--headless", "--script", scriptFile, "--quit-after", "500", "--port", "com3=tcp:localhost:9"},
                      o, help));
    ASSERT_TRUE(startPlatform(o));
    // The port was given as com3, so its name is matched without regard to case.
    EXPECT_STREQ(portDevice("COM3"), "tcp:localhost:9");
    auto* h = dynamic_cast<HeadlessHost*>(host());
    ASSERT_NE(h, nullptr);
    // With the clock moved by hand, advancing by 1000 makes all three events due at once. They
    // must still come out in order of time: a at 100, the quit at 500, b at 900.
    h->setManualClock(true);
    h->advance(1000);
    // The quit of --quit-after falls between the script's own steps.
    HostEvent ev;
    ASSERT_TRUE(h->pollEvent(ev));
    EXPECT_EQ(ev.ch, 'a');
    ASSERT_TRUE(h->pollEvent(ev));
    EXPECT_EQ(ev.type, HostEvent::Quit);
    ASSERT_TRUE(h->pollEvent(ev));
    EXPECT_EQ(ev.ch, 'b');
    stopPlatform(o);
    EXPECT_EQ(host(), nullptr);
    // The port devices are not part of the options or the host, so COM3 is set again here to keep
    // the tcp device from reaching later tests.
    setPortDevice("COM3", "/dev/ttyS2");
    std::remove(scriptFile.c_str());
}

TEST(StartPlatform, ABadScriptStopsTheStart) {
    std::string scriptFile = tempPath("bad.txt");
    // The first line is valid and only the second is not, so one bad line is enough to refuse the
    // whole script. A script file that doesn't exist stops the start as well.
    std::ofstream(scriptFile) << "100 char a\n200 wave\n";
    AppOptions o;
    o.headless = true;
    o.script = scriptFile;
    EXPECT_FALSE(startPlatform(o));
    o.script = tempPath("missing.txt");
    EXPECT_FALSE(startPlatform(o));
    std::remove(scriptFile.c_str());
}

TEST(StopPlatform, WritesTheLastFrameShown) {
    AppOptions o;
    o.headless = true;
    o.screenshot = tempPath("end.png");
    ASSERT_TRUE(startPlatform(o));
    Rect whole{0, 0, ScreenWidth, ScreenHeight};
    host()->present(Surface(ScreenWidth, ScreenHeight, rgb(10, 20, 30)), &whole, 1);
    // The screenshot is written during the stop, so the frame must be presented before this call
    // and the file can be read only after it.
    stopPlatform(o);
    Surface png;
    ASSERT_TRUE(loadPng(o.screenshot.c_str(), png));
    EXPECT_EQ(png.width, ScreenWidth);
    EXPECT_EQ(png.at(320, 240), rgb(10, 20, 30));
    std::remove(o.screenshot.c_str());
}

}  // namespace
