// The main window's menu bar: opening, choosing by mouse, nested popups,
// closing, check marks and accelerator texts, looked at on the screen.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/dc_internal.h"
#include "platform/font.h"
#include "platform/menu.h"
#include "platform/resource.h"

using namespace plat;
using namespace wintest;

namespace {

// Drives the main window's menu bar with made-up mouse and key events and checks the outcome on
// the composed screen and in the MsgCommand messages the main window received. The fixture
// measures the system font to work out where the rows lie, so tests aim at a row by its index, not
// by fixed coordinates. Events are only queued at first and take effect in pump(), so a test pumps
// before it looks at what they did.
constexpr Color Highlight = 0x000080;

struct MenuTest : WindowTest {
    int fontHeight = 0, itemH = 0, fileTitleW = 0;
    Menu* menu = nullptr;
    void SetUp() override {
        WindowTest::SetUp();
        menu = menuOf(mainWnd);
        ASSERT_NE(menu, nullptr);
        Surface s(1, 1);
        Dc* dc = makeWindowDc(nullptr, &s, Point{0, 0}, Rect{0, 0, 1, 1});
        selectFont(dc, systemFont());
        fontHeight = textMetrics(dc).height;
        fileTitleW = textExtent(dc, "File", 4).cx + 16;
        freeDc(dc);
        itemH = fontHeight + 4;
    }
    // Popups open below the bar; items start 2 pixels into them. index counts
    // separators too, which are 8 pixels high.
    int itemTop(int index, int separatorsAbove = 0) const {
        return MenuBarHeight + 2 + (index - separatorsAbove) * itemH + separatorsAbove * 8;
    }
    int itemMid(int index, int separatorsAbove = 0) const { return itemTop(index, separatorsAbove) + itemH / 2; }
    void openFile() {
        click(4, 8);
        pump();
        ASSERT_TRUE(isMenuOpen());
    }
    void openSpecial() {
        click(fileTitleW + 4, 8);
        pump();
        ASSERT_TRUE(isMenuOpen());
    }
    // The popup's right edge: its black top line runs to it.
    int popupRight(int left) {
        int x = left;
        while (x < ScreenWidth && pixel(x, MenuBarHeight) == Black) ++x;
        return x;
    }
    int rightmostBlack(int left, int right, int top, int bottom) {
        int best = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (pixel(x, y) == Black && x > best) best = x;
        return best;
    }
    int countBlack(int left, int top, int w, int h) {
        int n = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) n += pixel(x, y) == Black;
        return n;
    }
    // Whether the screen shows the label, black on white, with its top left corner at (x, y).
    bool showsLabel(int x, int y, const char* label) {
        Surface text(1, 1);
        Dc* dc = makeWindowDc(nullptr, &text, Point{0, 0}, Rect{0, 0, 1, 1});
        selectFont(dc, systemFont());
        int w = textExtent(dc, label, int(std::strlen(label))).cx;
        freeDc(dc);
        text = Surface(w, fontHeight, White);
        dc = makeWindowDc(nullptr, &text, Point{0, 0}, Rect{0, 0, w, fontHeight});
        selectFont(dc, systemFont());
        setBkMode(dc, BkMode::Transparent);
        setTextColor(dc, Black);
        textOut(dc, 0, 0, label, int(std::strlen(label)));
        freeDc(dc);
        for (int row = 0; row < text.height; ++row)
            for (int col = 0; col < w; ++col)
                if (pixel(x + col, y + row) != text.at(col, row)) return false;
        return true;
    }
    std::vector<int> commands() const {
        std::vector<int> ids;
        for (const Received& r : messagesTo(mainWnd, MsgCommand)) {
            EXPECT_EQ(r.lParam, 0);
            ids.push_back(r.wParam);
        }
        return ids;
    }
};

TEST_F(MenuTest, ClickOnTitleThenItemSendsTheCommand) {
    EXPECT_FALSE(isMenuOpen());
    EXPECT_EQ(pixel(20, itemMid(0)), Grey);
    openFile();
    EXPECT_NE(pixel(20, itemMid(0)), Grey);  // the popup is on the screen
    EXPECT_EQ(pixel(2, 8), Highlight);      // and its title is marked
    click(20, itemMid(0));
    pump();
    EXPECT_FALSE(isMenuOpen());
    EXPECT_EQ(commands(), (std::vector<int>{101}));
    EXPECT_EQ(pixel(20, itemMid(0)), Grey);
    EXPECT_EQ(pixel(2, 8), White);
}

TEST_F(MenuTest, PressOnTitleDragAndReleaseOnItemChooses) {
    // All three events are queued before one pump, so the menu has to open, track and choose
    // within a single run of the queue.
    mouse(HostEvent::MouseDown, 4, 8);
    mouse(HostEvent::MouseMove, 20, itemMid(3, 1));
    mouse(HostEvent::MouseUp, 20, itemMid(3, 1));
    pump();
    EXPECT_EQ(commands(), (std::vector<int>{199}));
}

TEST_F(MenuTest, HoverHighlightsTheItem) {
    openFile();
    // Column 4 is free of text in these rows, so it shows the row's background although the mouse
    // is at x 20.
    EXPECT_EQ(pixel(4, itemMid(0)), White);
    mouse(HostEvent::MouseMove, 20, itemMid(0));
    pump();
    EXPECT_EQ(pixel(4, itemMid(0)), Highlight);
    mouse(HostEvent::MouseMove, 20, itemMid(2, 1));
    pump();
    EXPECT_EQ(pixel(4, itemMid(0)), White);
    EXPECT_EQ(pixel(4, itemMid(2, 1)), Highlight);
}

TEST_F(MenuTest, NestedPopupOpensToTheRight) {
    openSpecial();
    int left = fileTitleW;
    int right = popupRight(left);
    ASSERT_GT(right, left + 50);
    // The nested popup's check column, free of text.
    int nested = right + 4;
    EXPECT_EQ(pixel(nested, itemMid(1)), Grey);
    mouse(HostEvent::MouseMove, left + 20, itemMid(1));
    pump();
    EXPECT_EQ(pixel(nested, itemMid(1)), White);
    EXPECT_EQ(pixel(nested, itemMid(1) + itemH), White);  // its second item
    // The nested popup's first row is level with the row that opened it, so its second row lies
    // one itemH lower.
    click(nested, itemMid(1) + itemH);
    pump();
    EXPECT_FALSE(isMenuOpen());
    EXPECT_EQ(commands(), (std::vector<int>{312}));
}

TEST_F(MenuTest, EscapeOrAClickOutsideClosesWithoutCommand) {
    Wnd* w = child("TestWhite", 300, 200, 100, 100);
    pump();
    openFile();
    HostEvent esc;
    esc.type = HostEvent::KeyDown;
    esc.key = KeyEscape;
    push(esc);
    pump();
    EXPECT_FALSE(isMenuOpen());
    openFile();
    // This is the middle of the child, whose top is at MenuBarHeight + 200 on the screen; without
    // the menu the click would be the child's.
    click(350, MenuBarHeight + 250);
    pump();
    EXPECT_FALSE(isMenuOpen());
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(messagesTo(w, MsgLButtonDown).empty());  // the closing click is the menu's
    // Escape normally turns into character 27 as well, so an empty list shows that the menu kept
    // the key.
    EXPECT_TRUE(messagesTo(mainWnd, MsgChar).empty());
    openFile();
    click(4, 8);  // its own title again
    pump();
    EXPECT_FALSE(isMenuOpen());
}

// With a menu open, a click on another title opens that menu, whether the
// pointer came to it over the bar (which opens it on the way) or jumped there;
// a click on the title of the menu it opened closes it.
TEST_F(MenuTest, AClickOnAnotherTitleSwitchesMenus) {
    const int special = fileTitleW + 4;
    struct Case {
        const char* name;
        bool moveFirst;
    };
    for (const Case& c : {Case{"moved over the bar", true}, Case{"jumped", false}}) {
        SCOPED_TRACE(c.name);
        openFile();
        if (c.moveFirst) mouse(HostEvent::MouseMove, special, 8);
        click(special, 8);
        pump();
        EXPECT_TRUE(isMenuOpen());
        EXPECT_EQ(pixel(special, 8), Highlight) << "Special's title is marked";
        EXPECT_EQ(pixel(2, 8), White);
        click(special, 8);
        pump();
        EXPECT_FALSE(isMenuOpen()) << "its own title again";
    }
    EXPECT_TRUE(commands().empty());
}

// In an open menu Left first closes a nested popup, then opens the menu of
// the title before (wrapping round); Right opens the next one.
TEST_F(MenuTest, LeftAndRightKeysMoveBetweenMenus) {
    const int special = fileTitleW + 4;
    openSpecial();
    const int nested = popupRight(fileTitleW) + 4;
    auto key = [this](uint16_t k) {
        HostEvent ev;
        ev.type = HostEvent::KeyDown;
        ev.key = k;
        push(ev);
        pump();
    };
    key(KeyDown);
    key(KeyDown);  // Receive Messages, which opens its popup
    key(KeyRight);
    EXPECT_EQ(pixel(nested, itemMid(1)), Highlight) << "Right went into the nested popup";
    key(KeyLeft);
    EXPECT_EQ(pixel(nested, itemMid(1)), Grey) << "the nested popup is closed";
    EXPECT_EQ(pixel(special, 8), Highlight) << "Special stays open";
    key(KeyLeft);
    EXPECT_TRUE(isMenuOpen());
    EXPECT_EQ(pixel(2, 8), Highlight) << "File, before Special";
    EXPECT_EQ(pixel(special, 8), White);
    EXPECT_NE(pixel(20, itemMid(0)), Grey) << "File's popup is shown";
    key(KeyLeft);
    EXPECT_EQ(pixel(special, 8), Highlight) << "Special again, round from the first title";
    EXPECT_EQ(pixel(2, 8), White);
    key(KeyRight);
    EXPECT_EQ(pixel(2, 8), Highlight) << "File again, round from the last title";
    key(KeyRight);
    key(KeyDown);
    key(KeyDown);
    key(KeyRight);
    EXPECT_EQ(pixel(nested, itemMid(1)), Highlight) << "into the nested popup, its first item hovered";
    key(KeyRight);
    EXPECT_EQ(pixel(2, 8), Highlight) << "Right from a hovered nested item goes on to the next title";
    EXPECT_EQ(pixel(special, 8), White);
    EXPECT_EQ(pixel(nested, itemMid(1)), Grey) << "the nested popup is closed";
    EXPECT_TRUE(commands().empty());
}

TEST_F(MenuTest, CheckMarksAreDrawnForCheckedItemsOnly) {
    EXPECT_TRUE(checkMenuItem(menu, 304, true));
    EXPECT_TRUE(isMenuItemChecked(menu, 304));
    EXPECT_FALSE(isMenuItemChecked(menu, 308));
    EXPECT_FALSE(checkMenuItem(menu, 4242, true));
    openSpecial();
    int left = fileTitleW + 2 + 5;
    EXPECT_EQ(countBlack(left, itemTop(0) + (itemH - 6) / 2, 7, 6), 14);
    EXPECT_EQ(countBlack(left, itemTop(2) + (itemH - 6) / 2, 7, 6), 0);
    // Checked or not, the labels start in one column, 18 pixels into the item, clear of the mark.
    const int labelX = fileTitleW + 2 + 18;
    EXPECT_TRUE(showsLabel(labelX, itemTop(0) + 2, "Receive Warning"));
    EXPECT_TRUE(showsLabel(labelX, itemTop(2) + 2, "Reset Stats"));
    checkMenuItem(menu, 304, false);
    EXPECT_EQ(countBlack(left, itemTop(0) + (itemH - 6) / 2, 7, 6), 0);
}

// A popup taller than the screen starts at the screen's top and runs off its bottom.
TEST_F(MenuTest, APopupTallerThanTheScreenStartsAtItsTop) {
    static std::vector<std::string> labels;
    static std::vector<MenuItemDef> defs;
    const int items = ScreenHeight / itemH + 2;
    if (defs.empty()) {
        for (int i = 0; i < items; ++i) labels.push_back("Item " + std::to_string(i));
        defs.push_back({MenuKind::Popup, 0, "Tall"});
        for (int i = 0; i < items; ++i) defs.push_back({MenuKind::Item, uint16_t(600 + i), labels[size_t(i)].c_str()});
        defs.push_back({MenuKind::End, 0, nullptr});
        defs.push_back({MenuKind::End, 0, nullptr});
        registerMenu("TestTallMenu", defs.data());
    }
    Wnd* tall = createWindow("TestWhite", "Tall", StylePopup | StyleVisible, 0, 0, ScreenWidth, ScreenHeight, nullptr,
                             loadMenu(nullptr, "TestTallMenu"), nullptr);
    ASSERT_NE(tall, nullptr);
    pump();
    mouse(HostEvent::MouseDown, 4, 8);  // a release there would choose the item that now covers the bar
    pump();
    EXPECT_TRUE(isMenuOpen());
    // The popup's frame along the screen's top row, the first item's white below it.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(pixel(x, 0), Black) << x;
    EXPECT_EQ(pixel(4, 1), White);
    EXPECT_TRUE(showsLabel(2 + 18, 2 + 2, "Item 0"));
    HostEvent esc;
    esc.type = HostEvent::KeyDown;
    esc.key = KeyEscape;
    push(esc);
    mouse(HostEvent::MouseUp, 4, 8);
    pump();
    EXPECT_FALSE(isMenuOpen());
    destroyWindow(tall);
}

TEST_F(MenuTest, TextAfterATabIsRightAligned) {
    openFile();
    int right = popupRight(0);
    int abortRight = rightmostBlack(1, right - 1, itemTop(2, 1), itemTop(2, 1) + itemH);
    int exitRight = rightmostBlack(1, right - 1, itemTop(3, 1), itemTop(3, 1) + itemH);
    int newRight = rightmostBlack(1, right - 1, itemTop(0), itemTop(0) + itemH);
    // Two pixels of play allow for last letters that do not end at the same column.
    EXPECT_LE(std::abs(abortRight - exitRight), 2);
    EXPECT_GT(abortRight, right - 16);
    EXPECT_LT(newRight, right / 2);  // no accelerator: only the label at the left
    // Between label and accelerator the row stays white.
    int gap = 0, longest = 0;
    // Measures the longest run of fully white columns, starting at x 20 behind the check column;
    // any black pixel in a column sets the run back to 0.
    for (int x = 2 + 18; x < abortRight; ++x) {
        bool blank = true;
        for (int y = itemTop(2, 1); y < itemTop(2, 1) + itemH; ++y) blank = blank && pixel(x, y) == White;
        gap = blank ? gap + 1 : 0;
        longest = std::max(longest, gap);
    }
    EXPECT_GE(longest, 12);
}

TEST_F(MenuTest, ItemTextsCanBeChanged) {
    EXPECT_STREQ(menuItemText(menu, 199), "Exit\tAlt+E");
    EXPECT_TRUE(setMenuItemText(menu, 199, "Quit\tAlt+Q"));
    EXPECT_STREQ(menuItemText(menu, 199), "Quit\tAlt+Q");
    // An unknown id is refused with false, and reading its text gives null.
    EXPECT_FALSE(setMenuItemText(menu, 4242, "x"));
    EXPECT_EQ(menuItemText(menu, 4242), nullptr);
    drawMenuBar(mainWnd);
}

TEST_F(MenuTest, ClickOnTheBarDoesNotReachTheWindow) {
    click(600, 8);  // the bar, beside the titles
    pump();
    EXPECT_FALSE(isMenuOpen());
    EXPECT_TRUE(messagesTo(mainWnd, MsgLButtonDown).empty());
}

}  // namespace
