// Menu and accelerator commands, driven through the program's own loop:
// Alt keys and clicks on the menu bar, with the effects checked on the menu,
// the screen, the client state and the bytes on the serial line.
#include <fstream>

#include "menu/program.h"
#include "link/serial.h"
#include "protocol/data.h"
#include "support/desktop.h"
#include "text/mess.h"

namespace qbxprogram {
namespace {

using MenuTest = ProgramTest;

// The sizes are compared first, so the loops can read both surfaces within a's bounds. One
// differing pixel is enough to return false.
bool SameScreen(const plat::Surface& a, const plat::Surface& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

TEST_F(MenuTest, StartsWithEveryKindReceivedAndTheMessagesShown) {
    struct Item {
        uint16_t command;
        const char* text;
    };
    const Item items[] = {
        {101, "New"},
        {102, "Open ..."},
        {103, "Save"},
        {104, "Save As ..."},
        {105, "Abort\tAlt+A"},
        {199, "Exit\tAlt+E"},
        {201, "General ..."},
        {202, "Color ..."},
        {203, "Communication ..."},
        {204, "Other ..."},
        {301, "Show Message\tAlt+P"},  // start-up's text for the message window shown
        {303, "Refresh Galaxy\tAlt+L"},
        {304, "Receive Warning\tAlt+W"},
        {305, "Receive Playerlist\tAlt+S"},
        {311, "Receive \"To All\"\tAlt+1"},
        {312, "Receive \"To Team\"\tAlt+2"},
        {313, "Receive \"To Self\"\tAlt+3"},
        {314, "Receive \"Kill\"\tAlt+4"},
        {306, "Send TCP Request\tAlt+T"},
        {307, "Send UDP Request\tAlt+U"},
        {308, "Reset Stats"},
        {401, "Dial\tAlt+D"},
        {402, "Start ELX\tAlt+N"},
        {403, "Hang Up"},
        {501, "ST_COMM"},
        {502, "ST_ENTER"},
        {503, "ST_WAIT"},
        {504, "ST_PLAY"},
        {505, "ST_DEAD"},
        {901, "Contents"},
        {999, "About Quillbex..."},
    };
    // These checks run at once, before Run, because SetUp has already started the program.
    // MenuText gives "(none)" for a command the menu lacks, so a missing item fails with readable
    // text.
    for (const Item& item : items) EXPECT_EQ(MenuText(item.command), item.text) << item.command;
    for (uint16_t id : {304, 305, 311, 312, 313, 314}) EXPECT_TRUE(MenuChecked(id)) << id;
    // The Special menu with its nested popup open, for the eye.
    then([this] {
        // This point is fixed, while Choose measures the titles. A title that changes its text or
        // width can make the click open another menu.
        Click(plat::Point{160, 8});
        for (int i = 0; i < 5; ++i) Key(plat::KeyDown);
    });
    then([this] {
        EXPECT_TRUE(plat::isMenuOpen());
        std::filesystem::create_directories(QBX_BIN_DIR "/../screens");
        plat::saveScreenshot(QBX_BIN_DIR "/../screens/menu_special.png");
        // One press closes the nested popup and the second the menu under it. The next step checks
        // that nothing stays open to swallow later keys.
        Key(plat::KeyEscape);
        Key(plat::KeyEscape);
    });
    then([] { EXPECT_FALSE(plat::isMenuOpen()); });
    Run();
}

// One accelerator and the menu item for the same setting. The bytes in first are expected after
// the key, those in second after the menu item, so each case has to start with the setting on.
struct ToggleCase {
    char key;
    uint16_t command;
    Bytes first, second;
};

class ReceiveToggleTest : public ProgramTest, public ::testing::WithParamInterface<ToggleCase> {};

// The accelerator takes it off, the menu item puts it back on; each time
// the whole setting goes out, whatever the state.
TEST_P(ReceiveToggleTest, FlipsTheCheckMarkAndSendsTheSetting) {
    // The steps run later, inside Run, and each captures its own copy of the case.
    const ToggleCase c = GetParam();
    then([this, c] { Alt(c.key); });
    then([this, c] {
        EXPECT_FALSE(MenuChecked(c.command));
        EXPECT_EQ(Sent(2), c.first);
        Choose(c.command);
    });
    then([this, c] {
        EXPECT_TRUE(MenuChecked(c.command));
        EXPECT_EQ(Sent(2), c.second);
        // Choosing from the menu bar must hand the focus back to the console, or typed keys would
        // no longer reach the terminal.
        EXPECT_EQ(plat::focusWindow(), hWndConsole);
    });
    Run();
}

// Commands 304 and 305 send a plain 0 or 1 after their code byte. The four under 0x0E share one
// mask, a bit for each kind: from 15, item 312 clears bit 1 and sends 13, and item 314 clears bit
// 3 and sends 7. Turning the kind on again gives 15 each time.
INSTANTIATE_TEST_SUITE_P(Kinds, ReceiveToggleTest,
                         ::testing::Values(ToggleCase{'w', 304, {0x0F, 0}, {0x0F, 1}},
                                           ToggleCase{'s', 305, {0x08, 0}, {0x08, 1}},
                                           ToggleCase{'1', 311, {0x0E, 14}, {0x0E, 15}},
                                           ToggleCase{'2', 312, {0x0E, 13}, {0x0E, 15}},
                                           ToggleCase{'3', 313, {0x0E, 11}, {0x0E, 15}},
                                           ToggleCase{'4', 314, {0x0E, 7}, {0x0E, 15}}));

TEST_F(MenuTest, ConfirmsOnTheWarningLineOnlyInPlay) {
    // Outside play the request goes out but no text is set for later.
    then([this] { Alt('w'); });
    // Reading the two bytes here also takes them off the line, so they can't be mistaken for the
    // first answer in the table below. Warnings are now off, which is why the table begins by
    // turning them on.
    then([this] { EXPECT_EQ(Sent(2), (Bytes{0x0F, 0})); });
    EnterPlay();
    // With an empty text WarningShows compares the strip with plain red, so leftover text from the
    // request made outside play would fail here.
    then([this] { EXPECT_TRUE(WarningShows("")); });
    struct Confirmation {
        char key;
        const char* text;
        Bytes sent;
    };
    // The order of the rows matters, since each starts from what the row before left. The 0x0E
    // mask goes from 15 to 14, 12, 8 and 0 as the four kinds are turned off, then to 1, 3, 7 and
    // 15 as they come back.
    static const Confirmation confirmations[] = {
        {'w', "Will receive warnings", {0x0F, 1}},
        {'w', "Stopped receiving warnings", {0x0F, 0}},
        {'s', "Stopped receiving player list", {0x08, 0}},
        {'s', "Will receive player list", {0x08, 1}},
        {'1', "Stopped receiving 'To All' messages", {0x0E, 14}},
        {'2', "Stopped receiving 'To Team' messages", {0x0E, 12}},
        {'3', "Stopped receiving 'To Self' messages", {0x0E, 8}},
        {'4', "Stopped receiving 'Kill' messages", {0x0E, 0}},
        {'1', "Will receive 'To All' messages", {0x0E, 1}},
        {'2', "Will receive 'To Team' messages", {0x0E, 3}},
        {'3', "Will receive 'To Self' messages", {0x0E, 7}},
        {'4', "Will receive 'Kill' messages", {0x0E, 15}},
        {'t', "Will use TCP only", {0x06, 0}},
        {'u', "Will use TCP and UDP", {0x06, 1}},
    };
    // Each row takes two steps: the key is pushed in one, and the loop has handled it by the time
    // the next looks at the strip and the line.
    for (const Confirmation& c : confirmations) {
        then([this, c] { Alt(c.key); });
        then([this, c] {
            EXPECT_TRUE(WarningShows(c.text)) << c.text;
            EXPECT_EQ(Sent(2), c.sent) << c.text;
        });
    }
    Run();
}

TEST_F(MenuTest, SendsTheRelayRequests) {
    then([this] { Alt('a'); });
    then([this] {
        // The abort request is 18 bytes: sixteen of 0x03, then two of 0x04.
        Bytes abort(16, 0x03);
        abort.push_back(0x04);
        abort.push_back(0x04);
        EXPECT_EQ(Sent(18), abort);
        Choose(308);
    });
    then([this] {
        EXPECT_EQ(Sent(1), Bytes{0x09});
        Alt('t');
    });
    then([this] {
        EXPECT_EQ(Sent(2), (Bytes{0x06, 0}));
        Alt('u');
    });
    then([this] {
        EXPECT_EQ(Sent(2), (Bytes{0x06, 1}));
        // Each Sent above takes just the bytes it expects, so this last look shows whether a
        // command wrote more than its request.
        EXPECT_EQ(SentAll(), Bytes{});
    });
    Run();
}

TEST_F(MenuTest, DialsAndStartsTheRelay) {
    then([this] {
        std::strcpy(options.phoneNumber, "t5551234");
        Alt('d');
    });
    then([this] {
        // The number is sent after "atd" and ends with CR LF: 3 + 8 + 2 makes the 13 bytes asked
        // for. The menu item must send the same as the key.
        EXPECT_EQ(Sent(13), BytesOf("atdt5551234\r\n"));
        Choose(401);
    });
    then([this] {
        EXPECT_EQ(Sent(13), BytesOf("atdt5551234\r\n"));
        Alt('n');
    });
    then([this] {
        EXPECT_EQ(Sent(5), BytesOf("elx\r\n"));
        // A relay command longer than a short line buffer still goes out whole.
        std::string command = "elx " + std::string(200, 'v');
        std::strcpy(options.elxCommand, command.c_str());
        Choose(402);
    });
    then([this] {
        std::string command = "elx " + std::string(200, 'v') + "\r\n";
        // The command has 204 characters, 4 for "elx " and 200 for the rest, so 206 bytes are due
        // with the CR LF.
        EXPECT_EQ(Sent(command.size()), BytesOf(command));
        EXPECT_EQ(SentAll(), Bytes{});
    });
    Run();
}

// Exit and the window's close ask about unsaved options: Cancel stays,
// Yes saves to the current file and ends.
TEST_F(MenuTest, ExitWithChangedOptionsAsks) {
    const std::string file = tempDir + "/current.prf";
    // One byte is enough for the load to succeed, and loading makes this the current file, so Yes
    // has somewhere to save without asking for a name. The size check at the end shows that the
    // content was replaced.
    std::ofstream(file, std::ios::binary) << "x";
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    // SetUp answers No in advance so that other tests can exit with changed options. Zero takes
    // that answer away and lets the question appear.
    SetExitAnswer(0);
    auto expectQuestion = [this](uint16_t answer) {
        EXPECT_EQ(DialogCaption(), "Warning!");
        EXPECT_EQ(ControlTextOf(plat::activeDialog(), plat::NoId), "Options have changed.  Save?");
        ClickControl(answer);
    };
    then([this] {
        // The flag is set by hand because writing to options directly doesn't mark them as
        // changed.
        options.keyMap[uint8_t('q')] = 't';
        MarkOptionsHaveChanged();
        Alt('e');
    });
    then([expectQuestion] { expectQuestion(plat::IdCancel); });
    then([this] {
        EXPECT_NE(hWndMain, nullptr);
        EXPECT_EQ(optionsHaveChanged, 1);
        // The second attempt comes as the host's Quit event instead of Alt+E, so both ways out
        // must ask. The changed flag is still 1 after Cancel, which is what makes the question
        // come again.
        session.push(plat::HostEvent{plat::HostEvent::Quit});
    });
    then([expectQuestion] { expectQuestion(plat::IdYes); });
    Run();
    const std::string bytes = qbxtest::readAll(file);
    // The file is read after Run has returned, when the save is done. The key map lies at the
    // start of Options, so the entry for 'q' is byte 113 of the file.
    ASSERT_EQ(bytes.size(), sizeof(Options));
    EXPECT_EQ(bytes[size_t('q')], 't');
}

TEST_F(MenuTest, HangUpOpensTheLineAgainWithTheOptions) {
    then([this] {
        EXPECT_EQ(LineSpeed(), speed_t(B19200));
        // The speed is changed behind the program's back. Finding 19200 again in the next step
        // then proves that the line was set up anew and not merely left alone.
        SetLineSpeed(B300);
        Choose(403);
    });
    then([this] {
        EXPECT_EQ(LineSpeed(), speed_t(B19200));
        EXPECT_GE(idModemDev, 0);
        Alt('n');
    });
    then([this] { EXPECT_EQ(Sent(5), BytesOf("elx\r\n")); });
    Run();
}

TEST_F(MenuTest, PlayerListToggleNamesTheModeShown) {
    then([this] { Alt('p'); });
    then([this] {
        // The item names the current mode, not the one a press would bring: mode 1 goes with "Show
        // Playerlist", mode 0 with "Show Message".
        EXPECT_EQ(GetMessMode(), 1);
        EXPECT_EQ(MenuText(301), "Show Playerlist\tAlt+P");
        Choose(301);
    });
    then([this] {
        EXPECT_EQ(GetMessMode(), 0);
        EXPECT_EQ(MenuText(301), "Show Message\tAlt+P");
    });
    Run();
}

TEST_F(MenuTest, DebugMenuOnlyWhenAskedFor) {
    struct Case {
        bool asked;         // --debug
        const char* line;   // in quillbex.ini's [Preference] section
        bool shown;
    };
    const Case cases[] = {{false, "", false}, {true, "", true}, {false, "debug=1", true}, {false, "debug=0", false}};
    // Each case starts the program afresh, without Run or steps. The ini file and ShowDebugMenu
    // must be in place before StartQuillbex, and the old window must be gone, with its messages
    // pumped, before the state and the rings are reset.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asked ? "--debug " : "") + c.line);
        std::filesystem::create_directories(tempDir + "/quillbex");
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement. Opening it truncates what the case before wrote.
        std::ofstream(tempDir + "/quillbex/quillbex.ini") << "[Preference]\n" << c.line << "\n";
        plat::destroyWindow(hWndMain);
        session.pump();
        ResetStateMachine();
        qbxtest::resetRings();
        ShowDebugMenu(c.asked);
        ASSERT_TRUE(StartQuillbex());
        session.pump();
        EXPECT_EQ(MenuText(501) == "ST_COMM", c.shown);
        EXPECT_EQ(MenuText(901), "Contents") << "the menus after it stay";
    }
}

TEST_F(MenuTest, StateCommandsOfTheDebugMenu) {
    struct Case {
        uint16_t command;
        int16_t state;
    };
    // Play last: its strips lie over the menu bar.
    static const Case cases[] = {{502, ST_ENTER}, {503, ST_WAIT}, {505, ST_DEAD}, {501, ST_COMM}, {504, ST_PLAY}};
    for (const Case& c : cases) {
        then([this, c] { Choose(c.command); });
        then([c] { EXPECT_EQ(GetState(), c.state) << c.command; });
    }
    Run();
}

TEST_F(MenuTest, StripToggleAndGalaxyRefreshWorkOnlyInPlay) {
    // The strips and hWndMisc2 take each other's place, so the strips count as shown only when
    // hWndMisc2 is hidden.
    auto stripsShown = [] {
        return plat::isVisible(hWndInput) && plat::isVisible(hWndWarning) && plat::isVisible(hWndMisc) &&
               !plat::isVisible(hWndMisc2);
    };
    // Looks at a square of 13 by 13 pixels around the planet's place on the map. One pixel that
    // isn't black counts as drawn.
    auto planetDrawn = [] {
        plat::Point p = plat::clientToScreen(hWndGalactic, plat::Point{100, 100});
        plat::composeScreen();
        for (int y = -6; y <= 6; ++y)
            for (int x = -6; x <= 6; ++x)
                if (plat::screen().at(p.x + x, p.y + y) != ColorTable[BLACK]) return true;
        return false;
    };
    then([this] { Choose(502); });
    // A planet that changed without asking the map to draw it.
    then([this] {
        // The table is written directly, so a later drawing of this planet must come from the
        // refresh command. Both keys that follow are pressed outside play and should have no
        // effect.
        GalaPlanetTable[0] = GalaPlanet{100, 100, 0, 0, 1};
        Alt('m');
        Alt('l');
    });
    then([this] {
        EXPECT_FALSE(plat::isVisible(hWndInput));
        EXPECT_TRUE(plat::isVisible(hWndMisc2));
        Choose(504);
    });
    // The clock is moved on before each look at the map, so that a redraw waiting on a timer has
    // had its chance. Otherwise the check for no planet could pass just by being early.
    then([this] { session.host().advance(600); });
    // The helper lambdas are captured by reference, which holds because Run returns before the
    // test body's locals go away.
    then([&, this] {
        ASSERT_EQ(GetState(), ST_PLAY);
        EXPECT_FALSE(planetDrawn()) << "Alt+L outside play asked for the planets";
        Alt('l');
    });
    then([this] { session.host().advance(600); });
    then([&, this] {
        EXPECT_TRUE(planetDrawn());
        EXPECT_TRUE(stripsShown());
        // The first Alt+M in play hides the strips play has shown.
        Alt('m');
    });
    then([&, this] {
        EXPECT_FALSE(plat::isVisible(hWndInput));
        EXPECT_FALSE(plat::isVisible(hWndWarning));
        EXPECT_FALSE(plat::isVisible(hWndMisc));
        EXPECT_TRUE(plat::isVisible(hWndMisc2));
        Alt('m');
    });
    then([&] { EXPECT_TRUE(stripsShown()); });
    Run();
}

TEST_F(MenuTest, ShortModeChangesTheMessageWindowAndBack) {
    // Static, so the steps can share it without capturing it. It keeps the screen from before
    // short mode for both later comparisons.
    static plat::Surface before;
    EnterPlay();
    // Raised over the views (a click on it), so the whole history shows.
    then([this] {
        for (int i = 0; i < 5; ++i) PrintMessage("History line %d, which short mode hides", i);
        Click(plat::Point{10, 450});
    });
    then([this] {
        before = session.shot();
        Alt(';');
    });
    then([this] {
        EXPECT_FALSE(SameScreen(session.shot(), before));
        Alt(';');
    });
    then([this] { EXPECT_TRUE(SameScreen(session.shot(), before)); });
    Run();
}

TEST_F(MenuTest, HelpItemsGiveTheFocusBack) {
    // Contents shows the key help over the terminal, and takes it away again.
    then([this] { Choose(901); });
    then([this] {
        // The key help is no dialog: it leaves the focus with the console, and the same command
        // puts it away. About, further down, is a dialog and has to be closed by a key.
        EXPECT_EQ(plat::activeDialog(), nullptr);
        EXPECT_EQ(plat::focusWindow(), hWndConsole);
        EXPECT_TRUE(plat::isVisible(hWndMess));
        EXPECT_TRUE(MessHelpShown());
        plat::Point p = plat::clientToScreen(hWndMess, plat::Point{100, 100});
        // A visible window can still be covered, so the test asks which window is on top at a
        // point inside it.
        EXPECT_EQ(plat::windowAt(p.x, p.y), hWndMess) << "the help lies over the terminal";
        Choose(901);
    });
    then([this] {
        EXPECT_FALSE(plat::isVisible(hWndMess));
        EXPECT_FALSE(MessHelpShown());
        EXPECT_EQ(plat::focusWindow(), hWndConsole);
        Choose(999);
    });
    then([this] {
        ASSERT_NE(plat::activeDialog(), nullptr);
        EXPECT_EQ(DialogCaption(), "About Quillbex");
        std::filesystem::create_directories(QBX_BIN_DIR "/../screens");
        plat::saveScreenshot(QBX_BIN_DIR "/../screens/about.png");
        Key(plat::KeyReturn);
    });
    then([] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        EXPECT_EQ(plat::focusWindow(), hWndConsole);
    });
    Run();
}

TEST_F(MenuTest, KeyHelpOverTheTerminalLeavesPlayAsItWas) {
    // Open over the terminal, then into play without putting it away, and
    // again putting it away first: the views lie over the message window.
    for (bool putAway : {false, true}) {
        // Contents toggles the help, so the second round can only find it shown here if the first
        // round, which left it open, ended with it gone.
        then([this] { Choose(901); });
        then([this, putAway] {
            ASSERT_TRUE(MessHelpShown());
            if (putAway) Choose(901);
        });
        EnterPlay();
        then([this, putAway] {
            plat::Point p = plat::clientToScreen(hWndTactical, plat::Point{100, 100});
            EXPECT_EQ(plat::windowAt(p.x, p.y), hWndTactical) << (putAway ? "put away" : "left open");
            // Leaves play, so that the next round opens the help over the terminal again.
            Choose(501);
        });
    }
    Run();
}

TEST_F(MenuTest, SaveAsAndOpenStartInTheConfigurationFolder) {
    const std::string folder = tempDir + "/quillbex";
    std::filesystem::remove_all(folder);
    const uint16_t folderText = 1088, nameEdit = 1152;
    then([this] { Choose(104); });
    then([this, folder] {
        ASSERT_NE(plat::activeDialog(), nullptr);
        EXPECT_EQ(ControlText(folderText), folder) << "made when missing";
        ReplaceText(nameEdit, "mine.prf");
    });
    // Return needs a step of its own. ReplaceText only clicks the field and puts the typing in a
    // step ahead of the queued ones, so a Return pushed together with it would arrive before the
    // name.
    then([this] { Key(plat::KeyReturn); });
    then([this, folder] {
        // The literal pins the size of the saved file. A check against sizeof(Options) would
        // follow a change of layout and not notice it.
        EXPECT_EQ(std::filesystem::file_size(folder + "/mine.prf"), 1207u);
        Choose(102);
    });
    then([this, folder] {
        ASSERT_NE(plat::activeDialog(), nullptr);
        EXPECT_EQ(ControlText(folderText), folder);
        Key(plat::KeyEscape);
    });
    then([] { EXPECT_EQ(plat::activeDialog(), nullptr); });
    Run();
}

TEST_F(MenuTest, FileCommandsReachThePreferenceFiles) {
    const std::string path = tempDir + "/mine.prf";
    then([this] { Choose(104); });
    then([this, path] {
        ASSERT_NE(plat::activeDialog(), nullptr);
        ReplaceText(1152, path);
    });
    then([this] { Key(plat::KeyReturn); });
    then([this, path] {
        EXPECT_EQ(std::filesystem::file_size(path), 1207u);
        EXPECT_EQ(std::string(filePath), path);
        options.colors[COLOR_ROMULAN] = 2;
        // Marking the change makes New ask first. No then discards it, and the color is back at 0
        // in the next step.
        MarkOptionsHaveChanged();
        Choose(101);
    });
    then([this] {
        ASSERT_NE(plat::activeDialog(), nullptr);
        EXPECT_EQ(DialogCaption(), "Warning!");
        ClickControl(plat::IdNo);
    });
    then([this] {
        EXPECT_EQ(int(options.colors[COLOR_ROMULAN]), 0);
        options.colors[COLOR_ROMULAN] = 3;
        Choose(103);
    });
    then([this, path] {
        EXPECT_EQ(optionsHaveChanged, 0);
        // The file now holds 3. This 5 isn't marked as a change, so Open goes straight to its
        // dialog, and finding 3 at the end shows that the file was really read.
        options.colors[COLOR_ROMULAN] = 5;
        Choose(102);
    });
    then([this, path] {
        ASSERT_NE(plat::activeDialog(), nullptr);
        ReplaceText(1152, path);
    });
    then([this] { Key(plat::KeyReturn); });
    then([] { EXPECT_EQ(int(options.colors[COLOR_ROMULAN]), 3); });
    Run();
}

TEST_F(MenuTest, ExitEndsTheProgram) {
    then([this] { Alt('e'); });
    Run();
    EXPECT_EQ(hWndConsole, nullptr);
}

}  // namespace
}  // namespace qbxprogram
