// The option dialogs, opened from the Preference menu and driven by clicks
// and typing, with their effects on the options record, the colours, the
// serial line and the preference file.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gfx/color.h"
#include "input/input.h"
#include "link/serial.h"
#include "menu/program.h"

namespace qbxprogram {
namespace {

using DialogTest = ProgramTest;

// Menu commands for Choose(), one for each option dialog.
enum : uint16_t { General = 201, Color = 202, Comm = 203, Other = 204 };
// Color Options has two groups of radio buttons: the objects from 1010 up and the colours from
// 1020 up. The colour stored for an object is the button's distance from Red, so Blue is 1022 -
// 1020 = 2.
enum : uint16_t { Romulan = 1014, Federation = 1013, Klingon = 1015, Red = 1020, Green = 1021, Blue = 1022 };
constexpr uint16_t ColorRevert = 1099, CommRevert = 2099, GeneralSave = 3099, KeyRemap = 3071, KeyMapList = 3003;
constexpr uint16_t FileNameEdit = 1152;

// Reads in binary mode so that the size and offsets are those on disk. A file that cannot be
// opened gives an empty string, so callers assert the size before they index into the result.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The steps are queued first and played by Run(). A click goes in one step and its effect is
// checked in the next, an order new steps should keep.
TEST_F(DialogTest, ColorChoiceGoesToTheRaceColoursOnOk) {
    then([this] { Choose(Color); });
    then([this] {
        EXPECT_EQ(DialogCaption(), "Color Options");
        ClickControl(Romulan);
    });
    then([this] {
        EXPECT_TRUE(Checked(Romulan));
        // Selecting an object moves the colour buttons to that object's present colour, which for
        // Romulan is Red, index 0.
        EXPECT_TRUE(Checked(Red));
        ClickControl(Blue);
    });
    then([this] {
        EXPECT_TRUE(Checked(Blue));
        EXPECT_FALSE(Checked(Red));
        ClickControl(plat::IdOk);
    });
    then([this] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        EXPECT_EQ(int(options.colors[COLOR_ROMULAN]), 2);
        // The race table has its own order: Romulan is entry 1 here, and Federation is entry 0 in
        // the revert test below. It must follow the record when OK is pressed.
        EXPECT_EQ(RaceColorTable[1], 2);
        EXPECT_EQ(optionsHaveChanged, 1);
        EXPECT_EQ(plat::focusWindow(), hWndConsole);
        // OK without a choice still applies the record's colours, and marks nothing.
        optionsHaveChanged = 0;
        // Puts the table out of step with the record, which holds 2. Only an OK that copies the
        // colours again can bring the 7 back to 2, and the change mark must stay 0 while it does
        // so.
        RaceColorTable[1] = 7;
        Choose(Color);
    });
    then([this] { ClickControl(plat::IdOk); });
    then([] {
        EXPECT_EQ(RaceColorTable[1], 2);
        EXPECT_EQ(optionsHaveChanged, 0);
    });
    Run();
}

// Two objects are edited in one visit: Romulan from Red to Blue, Federation from Yellow to Green.
// Revert is pressed with Romulan selected, so Romulan must end at Red, and Federation must keep
// its Green through to OK.
TEST_F(DialogTest, ColorRevertTakesBackOnlyTheSelectedObject) {
    then([this] { Choose(Color); });
    then([this] { ClickControl(Romulan); });
    then([this] { ClickControl(Blue); });
    then([this] { ClickControl(Federation); });
    then([this] {
        EXPECT_TRUE(Checked(1025));  // Federation's yellow
        ClickControl(Green);
    });
    then([this] { ClickControl(Romulan); });
    then([this] {
        // The choice made earlier is remembered for each object while the dialog is open, so
        // coming back to Romulan shows the pending Blue and not the stored Red.
        EXPECT_TRUE(Checked(Blue));
        ClickControl(ColorRevert);
    });
    then([this] {
        EXPECT_TRUE(Checked(Red));
        EXPECT_FALSE(Checked(Blue));
        ClickControl(Federation);
    });
    then([this] {
        EXPECT_TRUE(Checked(Green));
        ClickControl(plat::IdOk);
    });
    then([] {
        // Romulan is back at 0 (Red) and Federation holds 1 (Green). That one remaining difference
        // is enough to set the change mark.
        EXPECT_EQ(int(options.colors[COLOR_ROMULAN]), 0);
        EXPECT_EQ(int(options.colors[COLOR_FEDERATION]), 1);
        EXPECT_EQ(RaceColorTable[0], 1);
        EXPECT_EQ(optionsHaveChanged, 1);
    });
    Run();
}

TEST_F(DialogTest, ColorDialogReopensOnTheLastObjectAndCancelStoresNothing) {
    then([this] { Choose(Color); });
    then([this] { ClickControl(Klingon); });
    then([this] { ClickControl(Blue); });
    // Escape must act as Cancel does: the pending Blue is dropped and the record keeps Klingon's
    // Green, index 1.
    then([this] { Key(plat::KeyEscape); });
    then([this] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        EXPECT_EQ(int(options.colors[COLOR_KLINGON]), 1);
        Choose(Color);
    });
    then([this] {
        // The selected object outlives the dialog even when it was cancelled, while the colour
        // picked for it does not. The dialog therefore reopens on Klingon with Green checked, and
        // not on 1010, the first object.
        EXPECT_TRUE(Checked(Klingon));
        EXPECT_FALSE(Checked(1010));
        EXPECT_TRUE(Checked(Green));
        ClickControl(plat::IdCancel);
    });
    then([] {
        EXPECT_EQ(int(options.colors[COLOR_KLINGON]), 1);
        EXPECT_EQ(optionsHaveChanged, 0);
    });
    Run();
}

TEST_F(DialogTest, CommRevertThenOkKeepsTheRateAndReopensTheLine) {
    then([this] {
        // 300 baud is none of the rates the dialog offers. If the line runs at 19200 at the end,
        // OK must have set it up again, even though the options themselves are unchanged.
        SetLineSpeed(B300);
        Choose(Comm);
    });
    then([this] {
        EXPECT_EQ(DialogCaption(), "Communication Options");
        EXPECT_TRUE(Checked(2012));  // 19200
        EXPECT_TRUE(Checked(2020));  // one stop bit
        EXPECT_TRUE(Checked(2030));  // no parity
        EXPECT_TRUE(Checked(2040));  // eight data bits
        EXPECT_TRUE(Checked(2051));  // COM2
        EXPECT_EQ(ControlText(2002), options.phoneNumber);
        ClickControl(2011);
    });
    then([this] {
        EXPECT_TRUE(Checked(2011));
        ReplaceText(2002, "999");
    });
    // Revert has to take back both edits at once: the rate button, from 9600 to 19200, and the
    // typed phone number.
    then([this] { ClickControl(CommRevert); });
    then([this] {
        EXPECT_TRUE(Checked(2012));
        EXPECT_FALSE(Checked(2011));
        EXPECT_EQ(ControlText(2002), options.phoneNumber);
        ClickControl(plat::IdOk);
    });
    then([this] {
        // The rate is stored as the button's distance from 2010: 2012 gives 2, which is 19200.
        EXPECT_EQ(int(options.baudRate), 2);
        // Values that went away and came back do not count as a change, because what OK stores
        // equals what was there.
        EXPECT_EQ(optionsHaveChanged, 0);
        EXPECT_EQ(LineSpeed(), speed_t(B19200));
    });
    Run();
}

TEST_F(DialogTest, CommPhoneNumberAloneIsStoredAndMarksTheOptions) {
    then([this] {
        SetLineSpeed(B300);
        Choose(Comm);
    });
    then([this] { ReplaceText(2002, "12345678"); });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        EXPECT_STREQ(options.phoneNumber, "12345678");
        EXPECT_EQ(optionsHaveChanged, 1);
        // The line is set up again although only the phone number was edited, since OK does this
        // whatever was changed.
        EXPECT_EQ(LineSpeed(), speed_t(B19200));
        Alt('d');
    });
    // Dialling shows that the new number is the one in use. The 13 bytes are "atd" (3), the eight
    // digits and the closing CR and LF.
    then([this] { EXPECT_EQ(Sent(13), BytesOf("atd12345678\r\n")); });
    Run();
}

// A text that fills its field, with no terminator inside it, is shown whole
// and nothing of the field after it.
TEST_F(DialogTest, CommShowsATextThatFillsItsField) {
    then([this] {
        // Fills the field to its last byte, so a reader that looks for a terminator would run on
        // into the members behind it. The comparison below would then see extra characters.
        std::memset(options.phoneNumber, '5', sizeof options.phoneNumber);
        Choose(Comm);
    });
    then([this] {
        EXPECT_EQ(ControlText(2002), std::string(sizeof options.phoneNumber, '5'));
        ClickControl(plat::IdCancel);
    });
    Run();
}

TEST_F(DialogTest, CommOkOpensTheChosenPortAtTheChosenRate) {
    // Later steps hold a reference to this pair, so it has to live until Run() returns. The device
    // is given to COM4 before the dialog can open that port.
    qbxtest::PtyPair com4;
    ASSERT_TRUE(com4.ok());
    com4.holdSlave();
    plat::setPortDevice("COM4", com4.slavePath().c_str());
    then([this] { Choose(Comm); });
    then([this] { ClickControl(2053); });
    then([this] { ClickControl(2011); });
    then([this] { ClickControl(2032); });
    then([this] { ClickControl(plat::IdOk); });
    then([this, &com4] {
        // Port, rate and parity are each stored as an index from the first button of their group:
        // 2053 - 2050 = 3, 2011 - 2010 = 1 and 2032 - 2030 = 2.
        EXPECT_EQ(int(options.comPort), 3);
        EXPECT_EQ(int(options.baudRate), 1);
        EXPECT_EQ(int(options.parity), 2);
        EXPECT_EQ(optionsHaveChanged, 1);
        termios t{};
        // Both ends of a pseudo-terminal share one set of line settings, so the master end shows
        // what the program set on the slave.
        tcgetattr(com4.master(), &t);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
        EXPECT_TRUE(t.c_cflag & PARODD);  // a pseudo-terminal keeps no PARENB
        Alt('n');
    });
    then([this, &com4] {
        EXPECT_EQ(com4.read(5, 2000), BytesOf("elx\r\n"));
        // Nothing may go out on the line that was open before: after OK the output belongs to COM4
        // alone.
        EXPECT_EQ(SentAll(), Bytes{});
    });
    Run();
}

TEST_F(DialogTest, KeyRemapPairsAreAppliedAndListed) {
    // The list shows a pair only when its target key has a type. The "qtwp" expected below relies
    // on 't' and 'p' having one, so this is asserted first.
    ASSERT_NE(KeyType[uint8_t('t')], 0);
    ASSERT_NE(KeyType[uint8_t('p')], 0);
    then([this] { Choose(General); });
    then([this] {
        EXPECT_EQ(DialogCaption(), "General Options");
        EXPECT_EQ(ControlText(KeyMapList), "");
        // The text is read two characters at a time, the key pressed and then the key it stands
        // for: q to t, w to p, m to j.
        ReplaceText(KeyRemap, "qtwpmj");
    });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        EXPECT_EQ(options.keyMap[uint8_t('q')], 't');
        EXPECT_EQ(options.keyMap[uint8_t('w')], 'p');
        EXPECT_EQ(options.keyMap[uint8_t('m')], 'j');  // onto a key of no type: applied, not listed
        EXPECT_EQ(optionsHaveChanged, 1);
        Choose(General);
    });
    then([this] {
        EXPECT_EQ(ControlText(KeyMapList), "qtwp");
        // The edit takes new pairs only and starts empty each time. Pairs already in force appear
        // in the list instead.
        EXPECT_EQ(ControlText(KeyRemap), "");
        ReplaceText(KeyRemap, "abc");
    });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        // "abc" is one pair and a leftover: a becomes b, and the c without a partner keeps its own
        // meaning.
        EXPECT_EQ(options.keyMap[uint8_t('a')], 'b');
        EXPECT_EQ(options.keyMap[uint8_t('c')], 'c');
        // Mapping a key onto itself still counts as a change.
        optionsHaveChanged = 0;
        Choose(General);
    });
    then([this] { ReplaceText(KeyRemap, "zz"); });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        EXPECT_EQ(optionsHaveChanged, 1);
        Choose(General);
    });
    // Only 31 characters are read: the sixteenth pair loses its second half.
    then([this] { ReplaceText(KeyRemap, "a1b2c3d4e5f6g7h8i9j0kAlBmCnDoEpF"); });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        // The text has 32 characters. The first 30 make fifteen pairs, the last of them o to E.
        // The 31st is the p, and its F is cut off, so p stays itself.
        EXPECT_EQ(options.keyMap[uint8_t('o')], 'E');
        EXPECT_EQ(options.keyMap[uint8_t('p')], 'p');
        Choose(General);
    });
    // A pair with a character past 127 is ignored, and nothing beyond the key map is touched.
    Options before;
    then([this, &before] {
        // The copy is taken here and not where the variable is declared, because the steps before
        // this one have changed the key map.
        before = options;
        // Tries the high character on both sides: as the key in the first pair and as the target
        // in the second.
        ReplaceText(KeyRemap, "\x80xy\x80");
    });
    then([this] { ClickControl(plat::IdOk); });
    then([&before] {
        EXPECT_EQ(options.keyMap[uint8_t('y')], 'y');
        const auto* now = reinterpret_cast<const uint8_t*>(&options);
        const auto* was = reinterpret_cast<const uint8_t*>(&before);
        // Compares the whole record byte by byte, so a stray write outside the key map shows up as
        // well.
        EXPECT_TRUE(std::equal(now, now + sizeof options, was));
    });
    Run();
}

TEST_F(DialogTest, GeneralShowsAndStoresClickKeysAndDisplayFlags) {
    then([this] {
        // In these fields 4 means Shift and 8 means Ctrl. The button checks and the swap below
        // hold only from this starting point.
        ASSERT_EQ(int(options.torpClickKey), 4);
        ASSERT_EQ(int(options.phaserClickKey), 8);
        Choose(General);
    });
    then([this] {
        EXPECT_TRUE(Checked(3051));  // torpedo: Shift
        EXPECT_TRUE(Checked(3062));  // phaser: Ctrl
        EXPECT_EQ(ControlText(3021), "9");
        EXPECT_EQ(ControlText(3022), "5");
        EXPECT_EQ(ControlText(3001), "guest");
        EXPECT_EQ(ControlText(3002), "");
        for (uint16_t id : {3011, 3031, 3032, 3033, 3034, 3041, 3042}) EXPECT_TRUE(Checked(id)) << id;
        EXPECT_FALSE(Checked(3012));
        ClickControl(3052);
    });
    then([this] { ClickControl(3061); });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        // The two keys have changed places: torpedo went from Shift (4) to Ctrl (8), phaser from
        // Ctrl to Shift.
        EXPECT_EQ(int(options.torpClickKey), 8);
        EXPECT_EQ(int(options.phaserClickKey), 4);
        EXPECT_EQ(optionsHaveChanged, 1);
        optionsHaveChanged = 0;
        Choose(General);
    });
    // Alt is not offered; were its buttons chosen, the clicks would take Shift.
    then([this] {
        // The test enables the Alt buttons itself so that it can click them and reach the fallback
        // to Shift, value 4, for both clicks.
        for (uint16_t id : {3053, 3063}) plat::enableWindow(plat::dlgItem(plat::activeDialog(), id), true);
        ClickControl(3053);
    });
    then([this] { ClickControl(3063); });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        EXPECT_EQ(int(options.torpClickKey), 4);
        EXPECT_EQ(int(options.phaserClickKey), 4);
        Choose(General);
    });
    // Each box edits the flag its view reads.
    then([this] { ClickControl(3033); });
    then([this] { ClickControl(3042); });
    then([this] { ClickControl(3031); });
    then([this] { ClickControl(plat::IdOk); });
    then([] {
        EXPECT_EQ(options.tacticalFlags[2], 0);  // planet names
        EXPECT_EQ(options.tacticalFlags[4], 0);  // ship shields
        // Flags 3 and 5 lie next to the ones just cleared. They must keep their 1, which shows
        // that no box writes to a neighbour's flag.
        EXPECT_EQ(options.tacticalFlags[3], 1);
        EXPECT_EQ(options.tacticalFlags[5], 1);
        EXPECT_EQ(options.galacticFlags[2], 0);  // planet resources on the map
        EXPECT_EQ(optionsHaveChanged, 1);
    });
    Run();
}

// The Name and rate edits are stored; a rate the prompts would refuse keeps
// the stored one.
TEST_F(DialogTest, GeneralStoresTheNameAndTheRates) {
    then([this] { Choose(General); });
    then([this] { ReplaceText(3001, "pilot"); });
    then([this] { ReplaceText(3021, "4"); });
    then([this] { ReplaceText(3022, "7"); });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        // The name is kept as a length and a text, so it is compared by its length and not by a
        // terminator.
        EXPECT_EQ(options.name.length, 5);
        EXPECT_EQ(std::string(options.name.text, 5), "pilot");
        EXPECT_EQ(int(options.screenUpdateRate), 4);
        // The typed 7 is refused and the stored 5 stays, while the 4 typed in the other rate is
        // accepted. Each field is judged on its own.
        EXPECT_EQ(int(options.elxUpdateRate), 5);
        EXPECT_EQ(optionsHaveChanged, 1);
        optionsHaveChanged = 0;
        Choose(General);
    });
    then([this] {
        EXPECT_EQ(ControlText(3001), "pilot");
        EXPECT_EQ(ControlText(3021), "4");
        ClickControl(plat::IdOk);
    });
    then([this] {
        EXPECT_EQ(optionsHaveChanged, 0) << "nothing edited, nothing changed";
        Choose(General);
    });
    then([this] { ReplaceText(3021, "0"); });
    then([this] { ClickControl(plat::IdOk); });
    then([] {
        EXPECT_EQ(int(options.screenUpdateRate), 4) << "0 is below the rates the prompt takes";
        EXPECT_EQ(optionsHaveChanged, 0);
    });
    Run();
}

TEST_F(DialogTest, SaveWritesTheCurrentFileOrAsksForOne) {
    const std::string current = tempDir + "/current.prf";
    const std::string chosen = tempDir + "/chosen.prf";
    // The file starts with a single byte, so finding the full record in it later proves that Save
    // rewrote it.
    std::ofstream(current, std::ios::binary) << "x";
    ASSERT_TRUE(LoadOptionsFile(current.c_str()));
    then([this] { Choose(General); });
    then([this] { ClickControl(3033); });
    then([this] { ClickControl(GeneralSave); });
    then([this, current] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        std::string bytes = FileBytes(current);
        // The size is asserted before the byte is indexed, since a short file would put the offset
        // outside the string.
        ASSERT_EQ(bytes.size(), 1207u);
        // The flags sit in the file at the same offset as in memory, so moving a member of Options
        // changes the file format too. The 0 is the planet names box, switched off before Save.
        EXPECT_EQ(bytes[offsetof(Options, tacticalFlags) + 2], 0);
        EXPECT_EQ(optionsHaveChanged, 0);
        // An empty path means there is no current file, which makes the next Save ask for a name.
        filePath[0] = 0;
        Choose(General);
    });
    then([this] { ClickControl(3033); });
    then([this] { ClickControl(GeneralSave); });
    then([this, chosen] {
        ASSERT_NE(plat::activeDialog(), nullptr);
        ReplaceText(FileNameEdit, chosen);
    });
    then([this] { Key(plat::KeyReturn); });
    then([chosen] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        std::string bytes = FileBytes(chosen);
        ASSERT_EQ(bytes.size(), 1207u);
        // The second click on the same box turned planet names on again, so this file holds 1
        // where the first holds 0.
        EXPECT_EQ(bytes[offsetof(Options, tacticalFlags) + 2], 1);
        EXPECT_EQ(std::string(filePath), chosen);
    });
    Run();
}

TEST_F(DialogTest, OtherDialogOnlyCloses) {
    // Static, so that the steps, including the last one with its empty capture list, can use it
    // without capturing it.
    static Options before;
    then([this] {
        before = options;
        Choose(Other);
    });
    then([this] {
        EXPECT_EQ(DialogCaption(), "Other Options");
        // Ticks a box before OK, to show that even a confirmed edit in this dialog leaves the
        // options record as it was.
        ClickControl(4002);
    });
    then([this] { ClickControl(plat::IdOk); });
    then([this] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        Choose(Other);
    });
    then([this] { ClickControl(plat::IdCancel); });
    then([] {
        EXPECT_EQ(plat::activeDialog(), nullptr);
        EXPECT_EQ(std::memcmp(&before, &options, sizeof options), 0);
        EXPECT_EQ(optionsHaveChanged, 0);
    });
    Run();
}

struct Label {
    uint16_t id;
    const char* text;
};

// Each dialog where its template puts it, every control with an id at its
// place, its caption and the texts of its controls as the user reads them;
// a screenshot of each for the eye.
TEST_F(DialogTest, DialogsAreLaidOutFromTheirTemplates) {
    struct Case {
        uint16_t command;
        const char* name;
        const char* caption;
        std::vector<Label> texts;  // every control with an id and a text
    };
    static const Case cases[] = {
        {Color, "ColorOption", "Color Options",
         {{1010, "Enemy Torpedo"}, {1011, "Friendly Torpedo"}, {1012, "Explosion"}, {1013, "Federation"},
          {1014, "Romulan"}, {1015, "Klingon"}, {1016, "Orion"}, {1017, "Independent"}, {1018, "Unknown"},
          {1020, "Red"}, {1021, "Green"}, {1022, "Blue"}, {1023, "Magenta"}, {1024, "Cyan"}, {1025, "Yellow"},
          {1026, "White"}, {1027, "Black"}, {1, "OK"}, {2, "Cancel"}, {1099, "Revert"}}},
        {Comm, "CommOption", "Communication Options",
         {{2010, "2400"}, {2011, "9600"}, {2012, "19200"}, {2013, "57600"}, {2050, "1"}, {2051, "2"}, {2052, "3"},
          {2053, "4"}, {2020, "1"}, {2021, "1.5"}, {2022, "2"}, {2030, "None"}, {2031, "Even"}, {2032, "Odd"},
          {2040, "8"}, {2041, "7"}, {1, "OK"}, {2, "Cancel"}, {2099, "Revert"}}},
        {General, "GeneralOption", "General Options",
         {{3011, "Use Color"}, {3012, "Sound"}, {3031, "Show Ship Shield"}, {3032, "Show Planet Resources"},
          {3033, "Show Planet Names"}, {3034, "Use Single Point Torp"}, {3041, "Show Planet Race"},
          {3042, "Show Planet Resource"}, {1, "OK"}, {2, "Cancel"}, {3099, "Save"}}},
        {Other, "OtherOption", "Other Options",
         {{4002, "Delete sends backspace"}, {4003, "Use Printer Port"}, {1, "OK"}, {2, "Cancel"}}},
    };
    std::filesystem::create_directories(QBX_BIN_DIR "/../screens");
    for (const Case& c : cases) {
        // Each step takes its own copy of the case, because the steps run only after this loop has
        // finished.
        then([this, c] { Choose(c.command); });
        then([this, c] {
            const plat::DialogTemplate* t = plat::findDialog(c.name);
            plat::Wnd* dlg = plat::activeDialog();
            ASSERT_NE(t, nullptr);
            ASSERT_NE(dlg, nullptr);
            SCOPED_TRACE(c.name);
            EXPECT_EQ(DialogCaption(), c.caption);
            // Inside this loop t is a label and hides the template pointer of the same name, which
            // is in use again on the next line.
            for (const Label& t : c.texts) EXPECT_EQ(ControlText(t.id), t.text) << t.id;
            // Templates are measured in dialog units from the client area of the main window, so
            // the expected place is converted to pixels and then to screen coordinates.
            plat::Point want = plat::clientToScreen(hWndMain, {plat::dluToPixelsX(t->x), plat::dluToPixelsY(t->y)});
            plat::Rect placed = plat::windowRect(dlg);
            EXPECT_EQ(placed.left, want.x);
            EXPECT_EQ(placed.top, want.y);
            // The place is checked on the whole window but the size on the client area, because
            // the template's width and height leave out the frame.
            plat::Rect client = plat::clientRect(dlg);
            EXPECT_EQ(client.width(), plat::dluToPixelsX(t->w));
            EXPECT_EQ(client.height(), plat::dluToPixelsY(t->h));
            plat::Point origin = plat::clientToScreen(dlg, {0, 0});
            for (int i = 0; i < t->controlCount; ++i) {
                const plat::ControlDef& d = t->controls[i];
                // Controls without an id cannot be looked up, so they are passed over.
                if (d.id == plat::NoId) continue;
                SCOPED_TRACE(d.id);
                plat::Wnd* ctl = plat::dlgItem(dlg, d.id);
                ASSERT_NE(ctl, nullptr);
                plat::Point at = plat::clientToScreen(ctl, {0, 0});
                plat::Rect size = plat::clientRect(ctl);
                // Control positions in a template count from the dialog's client corner, so that
                // origin is subtracted before comparing.
                EXPECT_EQ(at.x - origin.x, plat::dluToPixelsX(d.x));
                EXPECT_EQ(at.y - origin.y, plat::dluToPixelsY(d.y));
                EXPECT_EQ(size.width(), plat::dluToPixelsX(d.w));
                EXPECT_EQ(size.height(), plat::dluToPixelsY(d.h));
                EXPECT_EQ(plat::isEnabled(ctl), !(d.flags & plat::CtlDisabled));
            }
            std::string shot = std::string(QBX_BIN_DIR "/../screens/dialog_") + c.name + ".png";
            EXPECT_TRUE(plat::saveScreenshot(shot.c_str()));
            // Closes the dialog only after the screenshot is taken. The next step checks that it
            // is gone, so that the following case starts with no dialog open.
            Key(plat::KeyEscape);
        });
        then([] { EXPECT_EQ(plat::activeDialog(), nullptr); });
    }
    Run();
}

}  // namespace
}  // namespace qbxprogram
