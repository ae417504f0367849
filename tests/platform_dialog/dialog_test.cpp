// Dialogs from templates, message boxes and file dialogs, driven by input
// pushed whenever the modal loop is idle, with checks on the composed screen.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dc_internal.h"
#include "platform/dialog.h"
#include "platform/dialog_internal.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "platform_dialog/step_host.h"

namespace {

using namespace plat;

// Slow to Off run without a gap because recordingProc passes the first and last of them to
// checkRadioButton as a range.
constexpr uint16_t Slow = 101, Fast = 102, Off = 103, GroupA = 111, GroupB = 112, Sound = 120;
constexpr uint16_t NameEdit = 130, SecretEdit = 131, ShortEdit = 132, Apply = 140;

// Places and sizes are in dialog units, two pixels each in the tests below. The order counts:
// CtlGroup starts a new radio group, so Slow, Fast and Off exclude one another while GroupA and
// GroupB form a second set, and Tab walks the controls in this order.
const ControlDef TestControls[] = {
    {Ctl::Static, NoId, "Speed:", 5, 5, 40, 8, 0},
    {Ctl::GroupBox, NoId, "Rate", 5, 15, 60, 50, 0},
    {Ctl::AutoRadio, Slow, "Slow", 10, 25, 40, 10, CtlGroup},
    {Ctl::AutoRadio, Fast, "Fast", 10, 35, 40, 10, 0},
    {Ctl::AutoRadio, Off, "Off", 10, 45, 40, 10, CtlDisabled},
    {Ctl::AutoRadio, GroupA, "A", 70, 25, 30, 10, CtlGroup},
    {Ctl::AutoRadio, GroupB, "B", 70, 35, 30, 10, 0},
    {Ctl::AutoCheck, Sound, "Sound", 70, 50, 50, 10, 0},
    {Ctl::Edit, NameEdit, "", 5, 70, 80, 12, CtlHScroll},
    {Ctl::Edit, SecretEdit, "", 95, 70, 60, 12, CtlHScroll | CtlPassword},
    {Ctl::Edit, ShortEdit, "", 5, 85, 40, 12, 0},
    {Ctl::DefPushButton, IdOk, "OK", 30, 100, 40, 14, 0},
    {Ctl::PushButton, IdCancel, "Cancel", 80, 100, 40, 14, 0},
    {Ctl::PushButton, Apply, "Apply", 130, 100, 40, 14, 0},
};
const DialogTemplate TestDialog{"Test Options", 10, 12, 200, 120, TestControls, int(std::size(TestControls))};

// What recordingProc saw, kept at file scope because a dialog procedure gets no pointer to the
// test. SetUp replaces it, so nothing carries over from one test to the next.
struct ProcLog {
    bool inited = false;
    // When false, Cancel is still logged but the procedure leaves the dialog open.
    bool endOnCancel = true;
    std::vector<uint16_t> commands;
    // Grows in step with commands: entry i is the notification code that came with command i.
    std::vector<uint16_t> notifications;
};
ProcLog logged;

// Sets a known start state (Slow and GroupA checked), then logs each command. Returns true for the
// messages it handled and false for the rest.
bool recordingProc(Wnd* dlg, uint16_t msg, uint16_t id, int32_t extra) {
    if (msg == MsgInitDialog) {
        logged.inited = true;
        checkRadioButton(dlg, Slow, Off, Slow);
        checkDlgButton(dlg, GroupA, true);
        return true;
    }
    if (msg != MsgCommand) return false;
    logged.commands.push_back(id);
    // The notification code sits in the upper 16 bits: an extra of 0x00030007 logs 3. Going
    // through uint32_t first keeps the shift free of sign extension.
    logged.notifications.push_back(uint16_t(uint32_t(extra) >> 16));
    // The id handed to endDialog becomes the result of dialogBox, which is what the tests compare
    // run() with.
    if (id == IdOk || (id == IdCancel && logged.endOnCancel)) endDialog(dlg, id);
    return true;
}

int32_t mainProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    return defWindowProc(wnd, msg, wParam, lParam);
}

Color pixel(Point p) { return screen().at(p.x, p.y); }

// A point in a control, in screen coordinates.
Point inItem(uint16_t id, int x, int y) { return clientToScreen(dlgItem(activeDialog(), id), Point{x, y}); }

// The font has to be selected first, as the metrics are those of whatever font the device context
// holds.
TextMetrics systemMetrics() {
    Dc* dc = getDc(nullptr);
    selectFont(dc, systemFont());
    TextMetrics tm = textMetrics(dc);
    releaseDc(nullptr, dc);
    return tm;
}

int systemTextWidth(const char* text) {
    Dc* dc = getDc(nullptr);
    selectFont(dc, systemFont());
    int w = textExtent(dc, text, int(std::strlen(text))).cx;
    releaseDc(nullptr, dc);
    return w;
}

// How an edit of the given size shows text, drawn independently of the control.
Surface editPicture(int w, int h, const char* text) {
    // Draws a white box with a one-pixel black frame and the text 3 pixels in, centred vertically:
    // with a height of 24 and a 16-pixel font the text starts at y = 4. Tests compare this with
    // the screen pixel by pixel, so a change to how edits are drawn has to be made here too.
    Dc* mem = createMemoryDc(nullptr);
    Bitmap* bm = createCompatibleBitmap(mem, w, h);
    Bitmap* old = selectBitmap(mem, bm);
    fillRect(mem, Rect{0, 0, w, h}, stockBrush(Stock::WhiteBrush));
    frameRect(mem, Rect{0, 0, w, h}, stockBrush(Stock::BlackBrush));
    selectFont(mem, systemFont());
    setBkMode(mem, BkMode::Transparent);
    setTextColor(mem, 0x000000);
    textOut(mem, 3, (h - systemMetrics().height) / 2, text, int(std::strlen(text)));
    // The picture is copied out before the bitmap that holds it is deleted, and the bitmap is
    // taken out of the device context before that.
    Surface s = bm->surface;
    selectBitmap(mem, old);
    deleteBitmap(bm);
    deleteDc(mem);
    return s;
}

// The texts of a window's children, sorted: what a dialog holds.
std::vector<std::string> childTexts(const Wnd* wnd) {
    // Walks the direct children only, from firstChild along below. Children with an empty text are
    // listed as well, so an unexpected control shows up in a comparison even if it has no text.
    std::vector<std::string> texts;
    for (const Wnd* c = wnd->firstChild; c; c = c->below) {
        char text[256];
        windowText(c, text, sizeof text);
        texts.push_back(text);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A line of text in black on the dialog's face, drawn independently of any control.
Surface facePicture(const char* text) {
    // The surface is exactly as large as the text and starts out in the face colour, so a
    // comparison covers the background between the letters too.
    Surface s(systemTextWidth(text), systemMetrics().height, DialogFace);
    Dc* dc = makeWindowDc(nullptr, &s, Point{0, 0}, Rect{0, 0, s.width, s.height});
    selectFont(dc, systemFont());
    setBkMode(dc, BkMode::Transparent);
    setTextColor(dc, 0x000000);
    textOut(dc, 0, 0, text, int(std::strlen(text)));
    freeDc(dc);
    return s;
}

bool screenShows(Point at, const Surface& picture) {
    // Every pixel has to match exactly; the first difference ends the search.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (screen().at(at.x + x, at.y + y) != picture.at(x, y)) return false;
    return true;
}

class DialogTest : public ::testing::Test {
protected:
    // gtest runs this once before the DialogTest suite and again before FileDialogTest, which
    // inherits it.
    static void SetUpTestSuite() {
        registerDialog("TestOptions", &TestDialog);
        registerClass(WndClass{"DialogTestMain", mainProc, nullptr, stockBrush(Stock::BlackBrush)});
    }
    void SetUp() override {
        // The host goes in before any window is created, and TearDown takes it out only after the
        // window is destroyed.
        setHost(&host);
        logged = ProcLog{};
        main = createWindow("DialogTestMain", "Main", StyleVisible, 0, 0, ScreenWidth, ScreenHeight, nullptr, nullptr,
                            nullptr);
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        destroyWindow(main);
        // Catches a test whose modal loop ended before all its queued steps had their turn.
        EXPECT_TRUE(host.stepsDone());
        setHost(nullptr);
    }
    // Blocks in the modal loop until recordingProc ends the dialog, so steps must be queued with
    // host.then before this call. Steps may capture a test's locals by reference because the test
    // is still inside run() when they execute.
    int run() { return dialogBox(programModule(), "TestOptions", main, recordingProc); }

    qbxtest::StepHost host;
    Wnd* main = nullptr;
};

TEST_F(DialogTest, ControlsLieWhereTheirDialogUnitsPutThem) {
    host.then([&] {
        Wnd* dlg = activeDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(logged.inited);
        // The owner is disabled while the dialog is up; the check after run() makes sure it is
        // enabled again.
        EXPECT_FALSE(isEnabled(main));
        // At (10, 12) units over the owner's client area; the client area is 200 x 120 units.
        Rect r = windowRect(dlg);
        // Two pixels to a unit: 10 and 12 units give 20 and 24. The main window lies at the
        // screen's origin, so nothing is added for it.
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, 24);
        EXPECT_EQ(clientRect(dlg).width(), 400);
        EXPECT_EQ(clientRect(dlg).height(), 240);
        Point origin = clientToScreen(dlg, Point{0, 0});
        for (const ControlDef& def : TestControls) {
            // Controls with NoId cannot be looked up by id, so the labels and the group box are
            // left out of this loop.
            if (def.id == NoId) continue;
            Rect c = windowRect(dlgItem(dlg, def.id));
            // A child's rectangle counts from the dialog's client origin, not from the screen's.
            // Apply, at 130, 100 units and 40 x 14 in size, must therefore report left 260, top
            // 200, width 80 and height 28, wherever the dialog stands.
            EXPECT_EQ(c.left, def.x * 2) << def.id;
            EXPECT_EQ(c.top, def.y * 2) << def.id;
            EXPECT_EQ(c.width(), def.w * 2) << def.id;
            EXPECT_EQ(c.height(), def.h * 2) << def.id;
        }
        // The caption bar, the edit's frame at (5, 70) units, the dialog face beside it.
        EXPECT_EQ(pixel(Point{r.left + 10, r.top + 8}), 0x000080u);
        // The edit starts at 5, 70 units, which is pixel 10, 140 of the client area. Column 9 is
        // just outside its frame, and 12, 145 is inside it on the white ground.
        EXPECT_EQ(pixel(Point{origin.x + 10, origin.y + 140}), 0x000000u);
        EXPECT_EQ(pixel(Point{origin.x + 9, origin.y + 140}), 0xC0C0C0u);
        EXPECT_EQ(pixel(Point{origin.x + 12, origin.y + 145}), 0xFFFFFFu);
        // Radio buttons: the checked one has its dot, the circle sits mid-height at the left.
        EXPECT_EQ(pixel(inItem(Slow, 5, 9)), 0x000000u);
        EXPECT_EQ(pixel(inItem(Fast, 5, 9)), 0xFFFFFFu);
        EXPECT_EQ(pixel(inItem(Fast, 0, 9)), 0x000000u);
        // The group box frame surrounds its radio buttons and stays under them.
        EXPECT_EQ(pixel(Point{origin.x + 10, origin.y + 60}), 0x000000u);
        // The group box covers pixels 10 to 130 across and 30 to 130 down, and Fast lies wholly
        // within that. Hit testing has to find the radio button, or clicks would end at the box.
        EXPECT_EQ(windowAt(inItem(Fast, 5, 9).x, inItem(Fast, 5, 9).y), dlgItem(dlg, Fast));
        // Buttons stand out, lit along the top inside a black border: two
        // pixels thick round the default button, one round the others.
        EXPECT_EQ(pixel(inItem(Apply, 5, 0)), 0x000000u);
        EXPECT_EQ(pixel(inItem(Apply, 5, 1)), 0xFFFFFFu);
        EXPECT_EQ(pixel(inItem(IdOk, 5, 1)), 0x000000u);
        EXPECT_EQ(pixel(inItem(IdOk, 5, 2)), 0xFFFFFFu);
        host.key(KeyEscape);
    });
    EXPECT_EQ(run(), IdCancel);
    EXPECT_TRUE(isEnabled(main));
    EXPECT_EQ(activeDialog(), nullptr);
    EXPECT_EQ(logged.commands, std::vector<uint16_t>{IdCancel});
}

TEST_F(DialogTest, RadioButtonsCheckWithinTheirGroupAndCheckBoxesToggle) {
    Wnd* dlg = nullptr;
    host.then([&] {
        dlg = activeDialog();
        // The point is well to the right of the circle, so this also shows that a click on the
        // label checks the button.
        host.click(inItem(Fast, 30, 10).x, inItem(Fast, 30, 10).y);
    });
    // Input pushed by a step is handled only once the step has returned to the modal loop, so its
    // effects are checked in the next step.
    host.then([&] {
        EXPECT_TRUE(isDlgButtonChecked(dlg, Fast));
        EXPECT_FALSE(isDlgButtonChecked(dlg, Slow));
        // Checking Fast cleared Slow but must not touch the other group, which starts at GroupA.
        EXPECT_TRUE(isDlgButtonChecked(dlg, GroupA));
        EXPECT_EQ(pixel(inItem(Fast, 5, 9)), 0x000000u);
        EXPECT_EQ(pixel(inItem(Slow, 5, 9)), 0xFFFFFFu);
        host.click(inItem(Off, 5, 9).x, inItem(Off, 5, 9).y);  // disabled: nothing happens
    });
    host.then([&] {
        EXPECT_FALSE(isDlgButtonChecked(dlg, Off));
        EXPECT_TRUE(isDlgButtonChecked(dlg, Fast));
        host.click(inItem(GroupB, 5, 9).x, inItem(GroupB, 5, 9).y);
    });
    host.then([&] {
        EXPECT_TRUE(isDlgButtonChecked(dlg, GroupB));
        EXPECT_FALSE(isDlgButtonChecked(dlg, GroupA));
        EXPECT_TRUE(isDlgButtonChecked(dlg, Fast));
        host.click(inItem(Sound, 5, 9).x, inItem(Sound, 5, 9).y);
    });
    host.then([&] {
        EXPECT_TRUE(isDlgButtonChecked(dlg, Sound));
        // The box is 12 pixels at mid-height; checked, it holds a cross.
        EXPECT_EQ(pixel(inItem(Sound, 2, 6)), 0x000000u);
        // The control is 20 pixels high, so the 12-pixel box starts at y = 4. Pixel 2, 6 is thus
        // 2, 2 within the box and on the cross's diagonal, while 3, 6 is 3, 2 and beside it.
        EXPECT_EQ(pixel(inItem(Sound, 3, 6)), 0xFFFFFFu);
        host.click(inItem(Sound, 30, 10).x, inItem(Sound, 30, 10).y);
    });
    host.then([&] {
        EXPECT_FALSE(isDlgButtonChecked(dlg, Sound));
        EXPECT_EQ(pixel(inItem(Sound, 2, 6)), 0xFFFFFFu);
        host.click(inItem(Apply, 20, 10).x, inItem(Apply, 20, 10).y);
    });
    host.then([&] {
        // Return presses the default button unless a push button has the focus.
        setFocus(dlgItem(dlg, Sound));
        // Apply was the last button clicked; with the focus moved to a check box, Return goes to
        // OK instead.
        host.key(KeyReturn);
    });
    EXPECT_EQ(run(), IdOk);
    // The click on the disabled Off leaves no entry, and neither do the checks made in
    // MsgInitDialog. Sound appears twice, once for switching on and once for off.
    EXPECT_EQ(logged.commands, (std::vector<uint16_t>{Fast, GroupB, Sound, Sound, Apply, IdOk}));
    EXPECT_EQ(logged.notifications, std::vector<uint16_t>(6, NotifyClicked));
}

TEST_F(DialogTest, TypingEditsAtTheCaret) {
    Wnd* dlg = nullptr;
    host.then([&] {
        dlg = activeDialog();
        host.click(inItem(NameEdit, 5, 5).x, inItem(NameEdit, 5, 5).y);
    });
    // Keys go where the focus is when they arrive, so they follow the click in a step of their own.
    host.then([&] {
        // Step by step: hello, Backspace gives hell with the caret at the end, two Lefts put it
        // after he, Delete leaves hel, Home and X give Xhel, End and the exclamation mark give
        // Xhel!.
        host.type("hello");
        host.key(KeyBack);
        host.key(KeyLeft);
        host.key(KeyLeft);
        host.key(KeyDelete);
        host.key(KeyHome);
        host.type("X");
        host.key(KeyEnd);
        host.type("!");
    });
    host.then([&] {
        char buf[64];
        EXPECT_EQ(dlgItemText(dlg, NameEdit, buf, sizeof buf), 5);
        EXPECT_STREQ(buf, "Xhel!");
        // The size includes the terminating zero, so a size of 3 yields two characters, and the
        // result is the number copied rather than the full length.
        EXPECT_EQ(dlgItemText(dlg, NameEdit, buf, 3), 2);
        EXPECT_STREQ(buf, "Xh");
        EXPECT_EQ(focusWindow(), dlgItem(dlg, NameEdit));
        // Text starts 3 pixels inside the edit, as in editPicture, and after the last key the
        // caret stands behind all of it.
        EXPECT_EQ(caretPos().x, 3 + systemTextWidth("Xhel!"));
        hideCaret(nullptr);  // the caret inverts a column of the picture
        // Hiding the caret does not by itself update the picture being read; the screen is
        // composed again before the comparison.
        composeScreen();
        EXPECT_TRUE(screenShows(inItem(NameEdit, 0, 0), editPicture(160, 24, "Xhel!")));
        showCaret(nullptr);
        host.key(KeyEscape);
    });
    EXPECT_EQ(run(), IdCancel);
    // Five letters, a Backspace, a Delete and two letters each changed the text.
    EXPECT_EQ(std::count(logged.commands.begin(), logged.commands.end(), NameEdit), 9);
    // The click that gave the edit the focus sent no command, so the first entry already belongs
    // to the first letter.
    EXPECT_EQ(logged.notifications.front(), NotifyEditChange);
}

TEST_F(DialogTest, PasswordShowsStarsAndLongTextsScrollOrStop) {
    // Forty characters: too wide for either edit it is typed into, yet short enough for the
    // 64-byte buffers below.
    const std::string longText = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    Wnd* dlg = nullptr;
    host.then([&] {
        dlg = activeDialog();
        host.click(inItem(SecretEdit, 5, 5).x, inItem(SecretEdit, 5, 5).y);
    });
    host.then([&] {
        host.type("abc");
        // The letters are queued ahead of this click and so still reach SecretEdit. The next text
        // waits for another step, when the focus has moved.
        host.click(inItem(NameEdit, 5, 5).x, inItem(NameEdit, 5, 5).y);
    });
    host.then([&] {
        host.type(longText);
        host.click(inItem(ShortEdit, 5, 5).x, inItem(ShortEdit, 5, 5).y);
    });
    host.then([&] { host.type(longText); });
    host.then([&] {
        char buf[64];
        dlgItemText(dlg, SecretEdit, buf, sizeof buf);
        EXPECT_STREQ(buf, "abc");
        EXPECT_TRUE(screenShows(inItem(SecretEdit, 0, 0), editPicture(120, 24, "***")));
        // The edit keeps the real text, as read back above, and hides it only when drawing.
        EXPECT_FALSE(screenShows(inItem(SecretEdit, 0, 0), editPicture(120, 24, "abc")));

        dlgItemText(dlg, NameEdit, buf, sizeof buf);
        EXPECT_EQ(buf, longText);  // scrolls: takes it all
        // The view has scrolled along with the caret, so the edit no longer shows the text from
        // its beginning.
        EXPECT_FALSE(screenShows(inItem(NameEdit, 0, 0), editPicture(160, 24, longText.c_str())));
        // The edit is 160 pixels wide; its last column must still be frame, with no text drawn
        // over it.
        EXPECT_EQ(pixel(inItem(NameEdit, 159, 12)), 0x000000u);

        int n = dlgItemText(dlg, ShortEdit, buf, sizeof buf);  // no scrolling: takes what fits
        EXPECT_GT(n, 0);
        EXPECT_LT(n, int(longText.size()));
        // The edit is 40 units, or 80 pixels, wide and keeps 3 pixels free on each side, which
        // leaves 74 for text.
        EXPECT_LE(systemTextWidth(buf), 80 - 6);
        // Characters that no longer fit are refused with a beep.
        EXPECT_GT(host.beeps, 0);
        EXPECT_GE(caretPos().x, 3);
        EXPECT_LE(caretPos().x, 80 - 3);
        host.key(KeyEscape);
    });
    EXPECT_EQ(run(), IdCancel);
}

TEST_F(DialogTest, TabSkipsDisabledControlsAndOnlyEndDialogCloses) {
    // Has to be set in the test body, since SetUp has just reset the log to its defaults.
    logged.endOnCancel = false;
    Wnd* dlg = nullptr;
    host.then([&] {
        dlg = activeDialog();
        // The label and the group box come first in the template but cannot take the focus, so it
        // starts on Slow.
        EXPECT_EQ(focusWindow(), dlgItem(dlg, Slow));
        host.key(KeyTab);
    });
    host.then([&] {
        EXPECT_EQ(focusWindow(), dlgItem(dlg, Fast));
        host.key(KeyTab);
    });
    host.then([&] {
        // Off follows Fast in the template but is disabled, so Tab passes over it.
        EXPECT_EQ(focusWindow(), dlgItem(dlg, GroupA));
        host.key(KeyEscape);
    });
    host.then([&] {
        EXPECT_EQ(activeDialog(), dlg);  // the procedure did not end it
        host.type(" ");                  // Space presses the focused button
        host.key(KeyReturn);             // Return the default one
    });
    EXPECT_EQ(run(), IdOk);
    // Cancel was reported although the dialog stayed open, and Space on GroupA sends its command
    // even though that button was already checked.
    EXPECT_EQ(logged.commands, (std::vector<uint16_t>{IdCancel, GroupA, IdOk}));
    // An unknown template gives -1 at once, without a modal loop, so no step is queued for it.
    EXPECT_EQ(dialogBox(programModule(), "NoSuchDialog", main, recordingProc), -1);
}

TEST_F(DialogTest, MessageBoxesAnswerByKeyOrClick) {
    // In both Tab actions the focus moves from Yes to No, and the key that follows presses No.
    // Return does so as well, because a focused push button takes it in place of the default one.
    enum Action { Return, Escape, ClickNo, TabReturn, TabSpace };
    // One message box per entry. Escape answers with Cancel where there is such a button, with No
    // in a Yes/No box, and with OK where that is the only button. An entry with owned false passes
    // no owner window.
    const struct {
        uint16_t style;
        Action action;
        int expected;
        bool owned;
    } cases[] = {
        {BoxYesNoCancel, Return, IdYes, true},   {BoxYesNoCancel, Escape, IdCancel, true},
        {BoxYesNoCancel, ClickNo, IdNo, false},  {BoxYesNoCancel, TabReturn, IdNo, true},
        {BoxYesNoCancel, TabSpace, IdNo, true},
        {BoxOk | BoxIconStop, Escape, IdOk, false}, {BoxOk, Return, IdOk, true},
        {BoxYesNo, Escape, IdNo, true},          {BoxYesNo, ClickNo, IdNo, true},
    };
    const char* const text = "Options have changed.  Save?";
    auto buttonsOf = [](uint16_t style) -> std::vector<std::string> {
        // The low four bits choose the buttons. Masking drops the icon flag, so BoxOk with
        // BoxIconStop is still treated as BoxOk.
        switch (style & 0x0F) {
        case BoxYesNoCancel: return {"Yes", "No", "Cancel"};
        case BoxYesNo: return {"Yes", "No"};
        default: return {"OK"};
        }
    };
    for (const auto& c : cases) {
        // The step holds c by reference; messageBox below returns only after the step has run, so
        // c is still the same entry.
        host.then([&] {
            Wnd* box = activeDialog();
            ASSERT_NE(box, nullptr);
            char caption[32];
            windowText(box, caption, sizeof caption);
            EXPECT_STREQ(caption, "Warning!");
            Rect r = windowRect(box);
            // One pixel of slack, because halving an odd width or height rounds.
            EXPECT_LE(std::abs((r.left + r.right) / 2 - ScreenWidth / 2), 1);
            EXPECT_LE(std::abs((r.top + r.bottom) / 2 - ScreenHeight / 2), 1);
            bool yesNo = (c.style & 0x0F) != BoxOk;
            // The text and the buttons, and nothing else.
            std::vector<std::string> held = buttonsOf(c.style);
            held.push_back(text);
            std::sort(held.begin(), held.end());
            // Both lists are sorted, so the order of the children does not matter, but an extra or
            // missing one does.
            EXPECT_EQ(childTexts(box), held);
            EXPECT_EQ(dlgItem(box, IdYes) != nullptr, yesNo);
            EXPECT_EQ(dlgItem(box, IdCancel) != nullptr, (c.style & 0x0F) == BoxYesNoCancel);
            EXPECT_EQ(dlgItem(box, IdOk) != nullptr, !yesNo);
            // Holds for the entries without an owner too: the main window is disabled even when it
            // is not passed to messageBox.
            EXPECT_FALSE(isEnabled(main));
            switch (c.action) {
            case Return: host.key(KeyReturn); break;
            case Escape: host.key(KeyEscape); break;
            case ClickNo: host.click(inItem(IdNo, 20, 10).x, inItem(IdNo, 20, 10).y); break;
            case TabReturn:
                host.key(KeyTab);
                host.key(KeyReturn);
                break;
            case TabSpace:
                host.key(KeyTab);
                // Queued from inside a running step, so the space arrives at a later idle moment,
                // when Tab has already moved the focus to No.
                host.then([&] { host.type(" "); });
                break;
            }
        });
        EXPECT_EQ(messageBox(c.owned ? main : nullptr, text, "Warning!", c.style), c.expected)
            << "style " << c.style << " action " << c.action;
        EXPECT_TRUE(isEnabled(main));
    }
}

TEST(WrapText, BreaksAtBlanksAndLineBreaksAndCutsAWordTooLong) {
    // The surface is only there so that a device context can exist; text is measured on it and
    // never drawn.
    Surface s(1, 1);
    Dc* dc = makeWindowDc(nullptr, &s, Point{0, 0}, Rect{0, 0, 1, 1});
    selectFont(dc, systemFont());
    auto width = [&](const char* t) { return textExtent(dc, t, int(std::strlen(t))).cx; };
    // The width limit is given as a sample text and measured in the current font, so the cases do
    // not depend on the font's metrics. They cover a break at a blank, a run of blanks dropped
    // whole, a line break where the text would have fitted, a word cut into 3, 3 and 2 letters,
    // and an empty text that still gives one line.
    struct Case {
        const char* text;
        const char* fits;  // the widest line
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", "one two", {"one two", "three"}},
        {"one   two", "one  ", {"one", "two"}},
        {"one\ntwo", "one two three", {"one", "two"}},
        {"xxxxxxxx", "xxx", {"xxx", "xxx", "xx"}},
        {"", "x", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLine lines[8];
        int n = wrapText(dc, c.text, width(c.fits), lines, 8);
        std::vector<std::string> got;
        // Each line is a start offset and a length within the original text. The blanks or the
        // line break between two lines belong to neither.
        for (int i = 0; i < n; ++i) got.emplace_back(c.text + lines[i].start, size_t(lines[i].count));
        EXPECT_EQ(got, c.lines);
    }
    freeDc(dc);
}

TEST_F(DialogTest, LongMessageTextWrapsIntoANarrowBox) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "The quick brown fox jumps. ";
    // Filled in by the step and checked after the box has closed. It is the space from the
    // 16-pixel top margin down to OK in whole text lines: with OK at 80 and a 16-pixel font, (80 -
    // 16) / 16 = 4.
    int lines = 0;
    host.then([&] {
        Wnd* box = activeDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_LE(windowRect(box).width(), 400 + 32 + 6);
        // The OK button lies below several lines of text.
        lines = (windowRect(dlgItem(box, IdOk)).top - 16) / systemMetrics().height;
        host.key(KeyReturn);
    });
    EXPECT_EQ(messageBox(main, text.c_str(), nullptr, BoxOk), IdOk);
    EXPECT_GE(lines, 3);
}

// --- file dialogs ---------------------------------------------------------------

class FileDialogTest : public DialogTest {
protected:
    void SetUp() override {
        // The base goes first because it creates the main window, which becomes the file dialog's
        // owner below.
        DialogTest::SetUp();
        char tmpl[] = "/tmp/qbx_filedlg_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        char real[PATH_MAX];
        // The dialog's results are compared with this path as text, so symbolic links are resolved
        // first; /tmp is one on some systems.
        ASSERT_NE(realpath(tmpl, real), nullptr);
        dir = real;
        ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
        // The dialogs open in the current folder, so each test moves into its own; the old one is
        // kept for TearDown.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (const char* name : {"a.prf", "notes.txt", "sub/b.prf", "sub/a.txt"}) {
            // Runs for both names under sub. The second call fails because the folder exists, and
            // that result is ignored.
            if (std::strchr(name, '/')) mkdir((dir + "/sub").c_str(), 0700);
            // This local hides the member of the same name; after the loop, path means the
            // dialog's buffer again.
            std::string path = dir + "/" + name;
            ASSERT_TRUE(writeFileReplacing(path.c_str(), "x", 1));
        }
        fd.owner = main;
        fd.file = path;
        fd.fileSize = sizeof path;
        // Pairs of a shown text and a pattern, each ended by a zero, with an empty string closing
        // the list. The zeros are part of the data, so this must not pass through anything that
        // treats it as one C string.
        fd.filter = "Preference files (*.prf)\0*.prf\0\0";
    }
    void TearDown() override {
        // Leaves the test folder before it is removed.
        ASSERT_EQ(chdir(oldCwd), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        DialogTest::TearDown();
    }
    // A row of the file list, in screen coordinates.
    Point listRow(int row) {
        // The list's top left corner is at 16, 88 with a one-pixel frame, and the click goes to
        // the middle of the row: with 16-pixel rows, row 1 is hit at y = 88 + 1 + 16 + 8 = 113.
        // Rows count from the top of the visible part, not from the first entry.
        int h = systemMetrics().height;
        return clientToScreen(activeDialog(), Point{16 + 20, 88 + 1 + row * h + h / 2});
    }
    std::string dir;
    char oldCwd[PATH_MAX];
    // Used both ways: a name put here beforehand is proposed in the dialog, and the chosen full
    // path is written back on success.
    char path[256] = "";
    FileDialog fd;
};

// Two columns, the names and the list on the left, the buttons on the right,
// within one margin of 8 units on the left, right and bottom; rows 4 units
// apart, a label 2 units from what it names; static texts one line (8 units) high.
TEST_F(FileDialogTest, ItsPartsLineUpInTwoColumnsWithinEvenMargins) {
    host.then([&] {
        Wnd* dlg = activeDialog();
        ASSERT_NE(dlg, nullptr);
        // Finds a label by the text it shows. If there is none, the failure is recorded and an
        // empty rectangle lets the step go on.
        auto labelled = [&](const char* text) {
            for (const Wnd* c = dlg->firstChild; c; c = c->below) {
                char shown[64];
                windowText(c, shown, sizeof shown);
                if (std::strcmp(shown, text) == 0) return windowRect(c);
            }
            ADD_FAILURE() << "no " << text;
            return Rect{};
        };
        auto item = [&](uint16_t id) { return windowRect(dlgItem(dlg, id)); };
        const Point listAt = listRow(0);
        // The list is found by hit testing, so this first makes sure that the point really lies in
        // a child of the dialog.
        ASSERT_EQ(parentOf(windowAt(listAt.x, listAt.y)), dlg);
        const Rect nameLabel = labelled("File Name:"), typeLabel = labelled("List Files of Type:");
        const Rect name = item(1152), folder = item(1088), type = item(1089), ok = item(IdOk), cancel = item(IdCancel);
        const Rect list = windowRect(windowAt(listAt.x, listAt.y));
        const int margin = 16, row = 8, label = 4, line = 16;  // 8, 4, 2 and 8 units
        const int width = clientRect(dlg).width(), height = clientRect(dlg).height();

        for (const Rect& left : {nameLabel, name, folder, list, typeLabel}) EXPECT_EQ(left.left, margin);
        for (const Rect& column : {nameLabel, folder, list}) EXPECT_EQ(column.right, name.right);
        // The gap between the two columns is as wide as the outer margin.
        EXPECT_EQ(ok.left, name.right + margin);
        for (const Rect& right : {ok, cancel, type}) EXPECT_EQ(right.right, width - margin);
        EXPECT_EQ(cancel.left, ok.left);
        EXPECT_EQ(cancel.height(), ok.height());

        EXPECT_EQ(name.top, nameLabel.bottom + label);
        EXPECT_EQ(ok.top, name.top);
        EXPECT_EQ(cancel.top, ok.bottom + row);
        EXPECT_EQ(folder.top, name.bottom + row);
        EXPECT_EQ(list.top, folder.bottom + row);
        EXPECT_EQ(typeLabel.top, list.bottom + row);
        EXPECT_EQ(type.top, typeLabel.top);
        EXPECT_EQ(type.left, typeLabel.right + label);
        EXPECT_EQ(type.bottom, height - margin);
        for (const Rect& text : {nameLabel, folder, typeLabel, type}) EXPECT_EQ(text.height(), line);

        // The texts are shown whole where their parts lie.
        const Point origin = clientToScreen(dlg, Point{0, 0});
        // The width is checked apart from the pixels. Rectangles here count from the client area,
        // so its origin is added to get screen positions.
        auto shows = [&](const Rect& r, const char* text) {
            EXPECT_LE(systemTextWidth(text), r.width()) << text;
            EXPECT_TRUE(screenShows(Point{origin.x + r.left, origin.y + r.top}, facePicture(text))) << text;
        };
        shows(nameLabel, "File Name:");
        shows(typeLabel, "List Files of Type:");
        shows(type, "Preference files (*.prf)");
        host.key(KeyEscape);
    });
    EXPECT_FALSE(openFileDialog(fd));
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAnExistingFile) {
    fd.confirmOverwrite = true;
    Wnd* fileDlg = nullptr;
    host.then([&] {
        fileDlg = activeDialog();
        char caption[32];
        windowText(fileDlg, caption, sizeof caption);
        EXPECT_STREQ(caption, "Save As");
        // No click is needed first: the name field has the focus when the dialog opens.
        host.type("a.prf");
        host.key(KeyReturn);
    });
    host.then([&] {
        Wnd* ask = activeDialog();
        EXPECT_NE(ask, fileDlg);
        EXPECT_NE(dlgItem(ask, IdYes), nullptr);
        EXPECT_EQ(dlgItem(ask, IdCancel), nullptr);
        // The question belongs to the file dialog and disables it, just as the file dialog
        // disables the main window.
        EXPECT_FALSE(isEnabled(fileDlg));
        host.click(inItem(IdNo, 20, 10).x, inItem(IdNo, 20, 10).y);
    });
    host.then([&] {
        EXPECT_EQ(activeDialog(), fileDlg);  // No: the file dialog stays
        // The name is still in the field, so Return raises the same question a second time.
        host.key(KeyReturn);
    });
    host.then([&] { host.key(KeyReturn); });  // Yes
    EXPECT_TRUE(saveFileDialog(fd));
    EXPECT_EQ(std::string(path), dir + "/a.prf");
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksNothingForANewFile) {
    fd.confirmOverwrite = true;
    fd.defaultExt = "prf";
    host.then([&] {
        // The name has no extension, so defaultExt is added. Only this one step is queued, as no
        // question should need an answer.
        host.type("fresh");
        host.key(KeyReturn);
    });
    EXPECT_TRUE(saveFileDialog(fd));
    EXPECT_EQ(std::string(path), dir + "/fresh.prf");
}

TEST_F(FileDialogTest, OpenRefusesAMissingFileAndCancelKeepsTheBuffer) {
    fd.mustExist = true;
    std::strcpy(path, "missing.prf");
    Wnd* fileDlg = nullptr;
    host.then([&] {
        fileDlg = activeDialog();
        char buf[64];
        // 1152 is the name field, in the open and the save dialog alike.
        dlgItemText(fileDlg, 1152, buf, sizeof buf);
        EXPECT_STREQ(buf, "missing.prf");
        host.key(KeyReturn);
    });
    host.then([&] {
        Wnd* box = activeDialog();
        EXPECT_NE(box, fileDlg);
        EXPECT_NE(dlgItem(box, IdOk), nullptr);
        host.key(KeyReturn);
    });
    host.then([&] {
        // Closing the message returns to the file dialog, where another name could be given.
        EXPECT_EQ(activeDialog(), fileDlg);
        host.key(KeyEscape);
    });
    EXPECT_FALSE(openFileDialog(fd));
    EXPECT_STREQ(path, "missing.prf");
}

TEST_F(FileDialogTest, FoldersAreEnteredAndTheListShowsMatchingFiles) {
    fd.mustExist = true;
    host.then([&] {
        // A folder's name typed into the field enters that folder instead of closing the dialog,
        // and the field is emptied.
        host.type("sub");
        host.key(KeyReturn);
    });
    host.then([&] {
        char buf[64];
        EXPECT_EQ(dlgItemText(activeDialog(), 1152, buf, sizeof buf), 0);
        // Row 0 is "..", row 1 the only matching file; a.txt is not listed.
        Point p = listRow(1);
        host.click(p.x, p.y);
        // The second click at the same point makes a double click, which accepts the file without
        // Return.
        host.click(p.x, p.y);
    });
    EXPECT_TRUE(openFileDialog(fd));
    EXPECT_EQ(std::string(path), dir + "/sub/b.prf");
}

TEST_F(FileDialogTest, AProposedPathStartsInItsFolder) {
    fd.mustExist = true;
    std::string proposed = dir + "/sub/b.prf";
    std::strcpy(path, proposed.c_str());
    host.then([&] {
        char buf[64];
        dlgItemText(activeDialog(), 1152, buf, sizeof buf);
        // The proposal is split: its folder decides what is listed, and only the file name goes
        // into the field.
        EXPECT_STREQ(buf, "b.prf");
        Point up = listRow(0);  // ".." goes back to the start folder
        host.click(up.x, up.y);
        host.click(up.x, up.y);
    });
    host.then([&] {
        Point first = listRow(1);  // "..", "[sub]", then a.prf
        // A single click on a folder row only selects it. Were the folder entered, row 2 in the
        // next step would not be a.prf.
        host.click(first.x, first.y);
    });
    host.then([&] {
        Point second = listRow(2);
        host.click(second.x, second.y);
        host.key(KeyReturn);
    });
    EXPECT_TRUE(openFileDialog(fd));
    EXPECT_EQ(std::string(path), dir + "/a.prf");
}

TEST_F(FileDialogTest, TheScrollStripPagesTheListAndStopsAtItsEnds) {
    // All the numbers have two digits, so sorting by name is also sorting by number.
    for (int i = 0; i < 40; ++i) {
        std::string name = dir + "/f" + std::to_string(10 + i) + ".prf";
        ASSERT_TRUE(writeFileReplacing(name.c_str(), "x", 1));
    }
    // "..", "[sub]", a.prf, f10.prf ... f49.prf; the list is 104 units high.
    const int rows = (2 * 104 - 2) / systemMetrics().height;
    // Clicks near the right edge of the list, 200 pixels down to page forward and 8 pixels down to
    // page back.
    auto page = [&](bool down) {
        Point p = clientToScreen(activeDialog(), Point{16 + 300 - 4, 88 + (down ? 200 : 8)});
        host.click(p.x, p.y);
    };
    auto pick = [&](int row) {
        Point p = listRow(row);
        host.click(p.x, p.y);
    };
    auto named = [&] {
        char buf[64];
        dlgItemText(activeDialog(), 1152, buf, sizeof buf);
        return std::string(buf);
    };
    host.then([&] {
        page(true);
        pick(0);
    });
    host.then([&] {
        // One page moves the list by a full window, so the top row is entry number rows, counted
        // from 0. Three entries come before f10.prf: with 12 rows the top one is f19.prf.
        EXPECT_EQ(named(), "f" + std::to_string(10 + rows - 3) + ".prf");
        page(true);
        page(true);
        page(true);
        // There are 43 entries. With 12 rows the top entry goes 12, 24, then stops at 31 instead
        // of 36, which leaves the last file on the bottom row and no blank rows below it.
        pick(rows - 1);
    });
    host.then([&] {
        EXPECT_EQ(named(), "f49.prf");
        // More pages than needed: from 31 the top goes to 19, 7 and 0 and stays there, so row 2 is
        // a.prf once more.
        for (int i = 0; i < 5; ++i) page(false);
        pick(2);
    });
    host.then([&] {
        EXPECT_EQ(named(), "a.prf");
        host.key(KeyEscape);
    });
    EXPECT_FALSE(openFileDialog(fd));
}

}  // namespace
