// Start-up and shutdown of the program: classes, windows at their places,
// the order of loading and releasing, the main loop and Exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/window_internal.h"
#include "shell/quillbex.h"
#include "shell/state.h"
#include "shell_fixture.h"
#include "support/desktop.h"
#include "support/events.h"

namespace shelltest {
namespace {

using StartupTest = ShellTest;

// Each call must be recorded at a higher index than the one named before it. Starting from -1 lets
// the first call sit at index 0. Other calls may lie in between, so the list needs to name only
// those whose order matters.
void expectInOrder(const std::vector<std::string>& sequence) {
    int last = -1;
    for (const std::string& call : sequence) {
        int at = indexOf(call);
        EXPECT_GT(at, last) << call << " missing or out of order";
        last = at;
    }
}

// The body starts nothing itself: the calls it reads were recorded while the fixture's SetUp ran.
TEST_F(StartupTest, LoadsInOrderAndShowsTheTerminal) {
    expectInOrder({"LoadShipBitmaps", "LoadAllBitmaps", "CreateAllColors", "CreateAllFonts", "InitDefaultKeyType",
                   "SetColors", "InitMenu", "SerialOpen"});
    // The ordered list above ignores calls it does not name, so a load that must not happen at
    // start-up needs its own check.
    EXPECT_FALSE(called("LoadScoutBitmaps"));
    EXPECT_EQ(GetState(), ST_COMM);
    EXPECT_TRUE(plat::isVisible(hWndMain));
    EXPECT_FALSE(plat::isMinimized(hWndMain));
    EXPECT_TRUE(headless().maximized);
    EXPECT_TRUE(plat::isVisible(hWndConsole));
    EXPECT_TRUE(plat::isVisible(hWndMisc2));
    // Compared with UseDebug rather than with true, so the test holds in builds with and without
    // debugging.
    EXPECT_EQ(plat::isVisible(hWndDebug), UseDebug != 0);
    EXPECT_EQ(plat::focusWindow(), hWndConsole);
    EXPECT_EQ(hInstMain, plat::instanceOf(hWndMain));
    EXPECT_NE(hInstShipDll, nullptr);

    plat::Menu* menu = plat::menuOf(hWndMain);
    // Ends the test on a null menu, since the item lookups below need a real one.
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(plat::menuItemText(menu, 199), "Exit\tAlt+E");
    EXPECT_STREQ(plat::menuItemText(menu, 314), "Receive \"Kill\"\tAlt+4");
}

// The rectangles hold edges, not sizes: {604, 0, 640, 18} is a window 36 wide and 18 high. The
// table stores the addresses of the handle variables, so each handle is read when the loop reaches
// its row.
TEST_F(StartupTest, WindowsLieAtTheirPlaces) {
    struct Place {
        plat::Wnd** handle;
        const char* className;
        plat::Rect rect;
    };
    // The console and the message window fit themselves to their fonts when
    // they are created; here they have stand-in window procedures, so they
    // keep the places the shell gives them.
    const Place places[] = {
        {&hWndMain, "QuillbexClass", {0, 0, 640, 480}},
        {&hWndTactical, "QuillbexTacticalClass", {1, 1, 376, 376}},
        {&hWndEntry, "QuillbexEntryClass", {1, 1, 376, 376}},
        {&hWndGalactic, "QuillbexGalacticClass", {375, 1, 626, 252}},
        {&hWndInfo, "QuillbexInfoClass", {375, 252, 626, 375}},
        {&hWndConsole, "QuillbexConsoleClass", {3, 1, 573, 385}},
        {&hWndMess, "QuillbexMessClass", {1, 1, 521, 463}},
        {&hWndDebug, "QuillbexDebugClass", {519, 230, 839, 560}},
        {&hWndWarning, "QuillbexWarningClass", {0, 9, 375, 18}},
        {&hWndInput, "QuillbexInputClass", {0, 0, 640, 9}},
        {&hWndMisc, "QuillbexMiscClass", {375, 9, 640, 18}},
        {&hWndMisc2, "QuillbexMisc2Class", {604, 0, 640, 18}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.className);
        // Stops at the first missing window, because the queries after it are about that window.
        ASSERT_TRUE(plat::isWindow(*p.handle));
        EXPECT_STREQ(plat::classNameOf(*p.handle), p.className);
        plat::Rect r = plat::windowRect(*p.handle);
        EXPECT_EQ(r.left, p.rect.left);
        EXPECT_EQ(r.top, p.rect.top);
        EXPECT_EQ(r.right, p.rect.right);
        EXPECT_EQ(r.bottom, p.rect.bottom);
    }
    EXPECT_EQ(plat::parentOf(hWndTactical), hWndMain);
    EXPECT_EQ(plat::parentOf(hWndMisc2), hWndMain);
    char text[64];
    plat::windowText(hWndDebug, text, sizeof text);
    EXPECT_STREQ(text, "Debugging Messages");
}

// The cursor is checked by its effect, moving the pointer onto each window in turn, while the
// background and the icon are read from the window's class.
TEST_F(StartupTest, EachClassHasItsCursorBackgroundAndTheIcon) {
    struct Case {
        plat::Wnd** handle;
        const char* cursor;  // null: the standard arrow
        plat::Stock background;
    };
    using plat::Stock;
    const Case cases[] = {
        {&hWndMain, "BlackBeam", Stock::GreyBrush},       {&hWndTactical, "CrossHair", Stock::BlackBrush},
        {&hWndEntry, "CrossHair", Stock::BlackBrush},     {&hWndGalactic, "CrossHair", Stock::BlackBrush},
        {&hWndInfo, "CrossHair", Stock::BlackBrush},      {&hWndMess, "CrossHair", Stock::BlackBrush},
        {&hWndConsole, "BlackBeam", Stock::WhiteBrush},   {&hWndDebug, "BlackBeam", Stock::WhiteBrush},
        {&hWndWarning, "CrossHair", Stock::WhiteBrush},   {&hWndInput, "WhiteBeam", Stock::WhiteBrush},
        {&hWndMisc, "CrossHair", Stock::WhiteBrush},      {&hWndMisc2, nullptr, Stock::WhiteBrush},
    };
    plat::Module* program = plat::programModule();
    const plat::Icon* icon = plat::loadIcon(program, "QuillbexIcon");
    // Without this stop, a missing icon would compare equal to classes that have none, and the
    // loop would pass.
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(headless().hasIcon);
    for (const Case& c : cases) {
        plat::Wnd* w = *c.handle;
        SCOPED_TRACE(plat::classNameOf(w));
        // Alone over the main window, and the pointer moved onto it.
        for (const Case& other : cases)
            if (other.handle != &hWndMain) plat::showWindow(*other.handle, plat::Show::Hide);
        // Shown without being activated. The main window was left out of the hiding above, as it
        // is the parent of the others, and its own row needs it bare.
        if (w != hWndMain) plat::showWindow(w, plat::Show::ShowNoActivate);
        const plat::Point p = plat::clientToScreen(w, {5, 5});
        // If another window lay under the pointer, the cursor checked below would be that
        // window's, so the row would prove nothing.
        ASSERT_EQ(plat::windowAt(p.x, p.y), w);
        push({qbxtest::mouseEvent(plat::HostEvent::MouseMove, p.x, p.y)});
        pumpMessages();
        // A null name expects a null image, which is how the host reports the standard arrow.
        // Named cursors are compared by address, so loading one here must yield the same image the
        // window class uses.
        const plat::CursorImage* want = c.cursor ? &plat::loadCursor(program, c.cursor)->image : nullptr;
        EXPECT_EQ(headless().cursor, want);
        EXPECT_EQ(plat::classOf(w).background, plat::stockBrush(c.background));
        EXPECT_EQ(plat::classOf(w).icon, icon);
    }
}

// The program's own face comes from the font file beside it while the main
// window lives.
TEST_F(StartupTest, TheFontFileIsAddedUntilTheEnd) {
    const std::string file = plat::programDir() + "/6x10.FON";
    // Asks for the face by name and reports the file that backs the font it got, or an empty
    // string if no font came back. The font is deleted again on each call, so the two checks below
    // do not share one.
    auto sixByTenFile = [] {
        plat::Font* f = plat::createFont("Six By Ten", 10);
        std::string path = f ? plat::fontFile(f) : "";
        plat::deleteFont(f);
        return path;
    };
    EXPECT_EQ(sixByTenFile(), file);
    plat::destroyWindow(hWndMain);
    pumpMessages();
    // Only the program's own file is ruled out: after the main window is gone the answer may be
    // empty or some other font's file.
    EXPECT_NE(sixByTenFile(), file);
}

TEST_F(StartupTest, ChildrenStackInCreationOrder) {
    // Shown without raising: where they overlap, the earlier one is on top.
    plat::showWindow(hWndConsole, plat::Show::Hide);
    for (plat::Wnd* w : {hWndMess, hWndInfo, hWndEntry, hWndTactical}) plat::showWindow(w, plat::Show::ShowNoActivate);
    auto at = [](int x, int y) {
        plat::Point p = plat::clientToScreen(hWndMain, {x, y});
        return plat::windowAt(p.x, p.y);
    };
    // The points are picked by overlap. (100, 100) lies in the tactical, entry and message
    // windows, (100, 420) in the message window alone, as the other two end at 376, and (400, 300)
    // in both the info and message windows.
    EXPECT_EQ(at(100, 100), hWndTactical);
    EXPECT_EQ(at(100, 420), hWndMess);
    EXPECT_EQ(at(400, 300), hWndInfo);
    // The entry window has the same rectangle as the tactical one, so hiding the latter must
    // uncover it.
    plat::showWindow(hWndTactical, plat::Show::Hide);
    EXPECT_EQ(at(100, 100), hWndEntry);
}

TEST_F(StartupTest, ExitAcceleratorShutsDownInOrder) {
    // The handles are copied now because the shutdown clears global ones such as hWndMain, and the
    // check after it needs the old values.
    plat::Wnd* windows[] = {hWndTactical, hWndEntry, hWndGalactic, hWndInfo, hWndConsole, hWndMess,
                            hWndDebug,    hWndWarning, hWndInput, hWndMisc, hWndMisc2, hWndMain};
    // Drops the calls of start-up, so that the order below is that of the shutdown alone.
    calls.clear();
    // Queued before the main loop starts, so the loop finds the key and returns instead of waiting
    // for input.
    push(qbxtest::keyPress('E', true));
    EXPECT_EQ(RunQuillbex(), 1);
    EXPECT_TRUE(called("DoMenu(199)"));
    expectInOrder({"DoMenu(199)", "SerialClose", "DeleteAllBitmaps", "DeleteShipBitmaps", "DeleteAllColors",
                   "DeleteAllFonts"});
    for (plat::Wnd* w : windows) EXPECT_FALSE(plat::isWindow(w));
    EXPECT_EQ(hWndMain, nullptr);
    EXPECT_EQ(hWndConsole, nullptr);
    EXPECT_EQ(hInstShipDll, nullptr);
}

TEST_F(StartupTest, SecondStartReusesTheClasses) {
    plat::destroyWindow(hWndMain);
    pumpMessages();
    // Puts the state back to -1, from which the request for ST_INIT counts as new and its entry
    // routine opens the serial port. Left at ST_COMM, a later request for that state could be
    // taken for a repeat and do nothing.
    ResetStateMachine();
    calls.clear();
    ASSERT_TRUE(StartQuillbex());
    EXPECT_TRUE(plat::isVisible(hWndConsole));
    // The record was cleared before the second start, so this one call belongs to it.
    EXPECT_EQ(countOf("SerialOpen"), 1);
}

// The corner window: press and release in and around the minimise button.
TEST_F(StartupTest, CornerWindowMinimisesOnRelease) {
    struct Case {
        int downX, downY, upX, upY;
        bool minimised;
    };
    // The window is 36 by 18: minimise covers 0 to 17 in both directions and restore begins at x =
    // 18. Where the button is released decides the result, not where it was pressed, as the third
    // row shows.
    const Case cases[] = {
        {5, 5, 10, 10, true},     // press and release on the button
        {5, 5, 300, 200, false},  // released elsewhere (captured: negative client coordinates)
        {25, 5, 9, 9, true},      // pressed on the restore button, released on minimise
        {25, 5, 25, 5, false},    // the restore button does nothing
        {5, 5, 17, 17, true},     // the button's last pixel
        {5, 5, 5, 18, false},     // released just below it
        {5, 5, 18, 5, false},     // released on the restore button
    };
    // Mouse events take screen positions, so the offsets in the table are added to this corner.
    plat::Rect corner = plat::windowRect(hWndMisc2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.downX << "," << c.downY << " -> " << c.upX << "," << c.upY);
        plat::showWindow(hWndMain, plat::Show::Maximize);
        pumpMessages();
        plat::composeScreen();
        // Kept as a copy taken before the press, to compare with the pressed picture and with the
        // final one.
        const plat::Surface up = plat::screen();
        push({qbxtest::mouseEvent(plat::HostEvent::MouseDown, corner.left + c.downX, corner.top + c.downY)});
        pumpMessages();
        plat::composeScreen();
        const plat::Surface pressed = plat::screen();
        // One differing pixel anywhere in the corner window is enough; how the pressed button
        // looks is left open.
        bool changed = false;
        for (int y = corner.top; y < corner.bottom; ++y)
            for (int x = corner.left; x < corner.right; ++x) changed |= up.at(x, y) != pressed.at(x, y);
        EXPECT_TRUE(changed) << "the pressed picture shows";
        // Small values are offsets from the corner window, larger ones are screen positions. For
        // {300, 200} the window, whose left edge is at 604, sees x = 300 - 604 = -304.
        const bool onCorner = c.upX < 40;
        push({qbxtest::mouseEvent(plat::HostEvent::MouseUp, onCorner ? corner.left + c.upX : c.upX,
                                  onCorner ? corner.top + c.upY : c.upY)});
        pumpMessages();
        EXPECT_EQ(plat::isMinimized(hWndMain), c.minimised);
        // Brings the window back if this row minimised it, so that the whole screen can be
        // compared with the first picture.
        plat::showWindow(hWndMain, plat::Show::Maximize);
        pumpMessages();
        plat::composeScreen();
        EXPECT_TRUE(plat::screen().pixels == up.pixels) << "both buttons drawn up again";
    }
}

// Start-up in a copy of this test program in a tree that lacks one of the
// files it needs, the other lying beside the program or in the tree's
// share/quillbex: the box it shows, whether it goes on, and the folders it
// names on stderr.
TEST(StartupWithAFileMissing, ShowsItsBoxAndWhereItLooked) {
    namespace fs = std::filesystem;
    struct Case {
        const char* missing;
        const char* present;
        const char* presentIn;  // relative to the tree
        const char* caption;
        const char* text;
        bool starts;
    };
    // Without SHIP.DLL the program gives up, but without the font file it only reports the failure
    // and goes on.
    const Case cases[] = {
        {"SHIP.DLL", "6x10.FON", "bin", "Error", "Can not find SHIP.DLL.  Program aborted.", false},
        {"6x10.FON", "SHIP.DLL", "bin", "Debug", "AddFontResource returns 0", true},
        {"6x10.FON", "SHIP.DLL", "share/quillbex", "Debug", "AddFontResource returns 0", true},
    };
    // The link leads to the running test binary, which is copied because the program searches
    // relative to its own place.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.missing) + " missing, " + c.present + " in " + c.presentIn);
        const fs::path tree = makeTempDir();
        const fs::path bin = tree / "bin";
        fs::create_directories(bin);
        // When presentIn is "bin" the folder exists already, which create_directories accepts.
        fs::create_directories(tree / c.presentIn);
        fs::copy_file(self, bin / "test_shell");
        // The original has to lie beside this test binary.
        fs::copy_file(self.parent_path() / c.present, tree / c.presentIn / c.present);
        const fs::path shot = tree / "box.png";
        // The child bounds its own wait for the box; the timeout covers a child that hangs anyway.
        const std::string cmd = "cd '" + bin.string() + "' && QBX_BOX_SHOT='" + shot.string() + "' QBX_BOX_CAPTION='" +
                                c.caption + "' QBX_BOX_TEXT='" + c.text + "' QBX_STARTS=" + (c.starts ? "1" : "0") +
                                " timeout 120 ./test_shell --gtest_also_run_disabled_tests "
                                "--gtest_filter=StartupChild.DISABLED_WithAFileMissing > child.log 2>&1";
        // The cd takes effect only in the shell that std::system starts, so this process keeps its
        // working folder.
        int status = std::system(cmd.c_str());
        const std::string output = qbxtest::readAll((bin / "child.log").string());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        // An exit status of 0 could also mean that the filter matched no test, so the log must
        // show that one ran and passed.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        EXPECT_TRUE(fs::exists(shot));
        const std::string looked = std::string(c.missing) + " is in neither " + bin.string() + " nor " +
                                   (tree / "share/quillbex").string();
        EXPECT_NE(output.find(looked), std::string::npos) << output;
        fs::remove_all(tree);
    }
}

// Id 0 reads the caption of the box itself, any other id the control with that id. A control that
// is not there gives an empty string, because the buffer starts zeroed.
std::string boxText(plat::Wnd* box, uint16_t id) {
    char text[200] = {};
    plat::Wnd* w = id ? plat::dlgItem(box, id) : box;
    if (w) plat::windowText(w, text, sizeof text);
    return text;
}

// Disabled so that it runs only when the test above asks for it, as it depends on the QBX_
// variables set there. It is not a ShellTest: start-up itself is under test, so the body does its
// own preparation.
TEST(StartupChild, DISABLED_WithAFileMissing) {
    headless();
    const bool starts = std::string(std::getenv("QBX_STARTS")) == "1";
    const std::string config = makeTempDir();
    // Must come before StartQuillbex, so that start-up finds the temporary folder and not the
    // user's.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    resetDoubles();
    // The box is up while start-up waits for it: read and photograph it, then
    // press OK. A box that Return does not close ends the run instead of
    // waiting for ever.
    static int boxesSeen = 0;
    // Static, because a lambda passed as a plain callback cannot capture local variables.
    static int ticksAfterReturn = 0;
    static std::string caption, text;
    // StartQuillbex does not return while the box is up, so the box is handled from a timer that
    // fires during that wait.
    uint16_t timer = plat::setTimer(nullptr, 0, 20, [](plat::Wnd*, uint16_t, uint16_t, uint32_t) {
        plat::Wnd* box = plat::activeDialog();
        if (!box) return;
        if (boxesSeen > 0) {
            // At 20 ms a tick this is about two seconds after Return was sent. Testing for
            // equality reports the failure once, and the quit message then ends the wait.
            if (++ticksAfterReturn == 100) {
                ADD_FAILURE() << "the box stays open after Return";
                plat::postQuitMessage(1);
            }
            return;
        }
        // Counted before anything else, so later ticks take the branch above and Return is sent
        // only once.
        ++boxesSeen;
        caption = boxText(box, 0);
        text = boxText(box, plat::NoId);
        plat::composeScreen();
        plat::saveScreenshot(std::getenv("QBX_BOX_SHOT"));
        push(qbxtest::keyPress(plat::KeyReturn));
    });
    EXPECT_EQ(StartQuillbex(), starts);
    plat::killTimer(nullptr, timer);
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_EQ(caption, std::getenv("QBX_BOX_CAPTION"));
    EXPECT_EQ(text, std::getenv("QBX_BOX_TEXT"));
    if (starts) {
        EXPECT_EQ(GetState(), ST_COMM);
        EXPECT_TRUE(plat::isVisible(hWndConsole));
        plat::destroyWindow(hWndMain);
    } else {
        // Comparing the whole list also rules out any load or SerialOpen before the program gave
        // up.
        EXPECT_EQ(calls, std::vector<std::string>{"SerialClose"}) << "nothing loaded, no port opened";
        EXPECT_EQ(hWndMain, nullptr);
        EXPECT_EQ(hWndConsole, nullptr);
        EXPECT_FALSE(plat::isVisible(hWndMain));
    }
    // Either way the program ends through the quit message.
    bool quit = false;
    // Peeking does not wait: the loop ends at the quit message or when the queue is empty, so a
    // missing quit fails the check below instead of hanging.
    plat::Message msg;
    while (!quit && plat::peekMessage(&msg, true)) quit = msg.msg == plat::MsgQuit;
    EXPECT_TRUE(quit);
    std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace shelltest
