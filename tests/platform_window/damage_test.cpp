// Damage tracking: a change composes and presents only the part of the
// screen it touched, nothing is presented when nothing visible changed, at
// most one present goes out per displayed frame, and the screen composed
// piece by piece always equals a composition of the whole.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "platform/menu.h"
#include "platform/window_internal.h"
#include "support/events.h"

namespace plat {
// Lives in plat so that argument-dependent lookup finds it from inside std::vector's comparison
// and gtest's EXPECT_EQ.
bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// gtest prints a Rect through this when a comparison fails; it has to be in plat for the same
// reason.
std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
}  // namespace plat

using namespace plat;
using namespace wintest;

namespace {

constexpr int Top = MenuBarHeight;  // the main window's client area starts below its bar

// The fake clock moves only when a test sets it, and the frame length stays 0 unless
// changeWithinTheFrame makes it 16. SetUp ends with show, so the new box is settled before a test
// starts counting presents.
struct Damage : WindowTest {
    Wnd* box = nullptr;  // a white child, its client at (100, Top + 100) on the screen
    void SetUp() override {
        WindowTest::SetUp();
        box = child("TestWhite", 100, 100, 100, 100);
        fake.now = 6000;
        show();
    }
    // Paints what is pending and lets the loop go idle, which presents.
    void show() {
        // pump stops at the first empty peek; the extra peek after it is the idle one that lets a
        // present go out. With pump alone a change may be painted but not yet presented.
        pump();
        Message m;
        peekMessage(&m, true);
    }
    void key(uint16_t k) { push(qbxtest::keyEvent(HostEvent::KeyDown, k)); }
    // A whole-box present, then a change 5 ms into the same 16 ms frame;
    // returns the number of presents after the first.
    int changeWithinTheFrame() {
        // The first present goes out at 7000, so the next frame is due at 7000 + 16 = 7016 and the
        // change at 7005 falls inside the same frame. That change is only invalidated here; the
        // caller decides how it gets painted and presented.
        fake.frame = 16;
        fake.now = 7000;
        invalidate(box, nullptr, true);
        show();
        fake.now = 7005;
        Rect part{0, 0, 5, 5};
        invalidate(box, &part, true);
        return fake.presents;
    }
    // Covers the last present only, so check the number of presents as well. The empty starting
    // rectangle must add nothing in unite, or the result would reach back to the origin. The union
    // also hides how many rectangles the host was given.
    Rect presentedArea() const {
        Rect all;
        for (const Rect& r : fake.changed) all = unite(all, r);
        return all;
    }
};

TEST_F(Damage, ALocalChangePresentsOnlyTheRectangleItTouched) {
    const Brush red{false, Red};
    Pen* pen = createPen(PenStyle::Solid, 1, Blue);
    struct Case {
        const char* what;
        std::function<void(Wnd*)> change;
        Rect expected;  // on the screen
    };
    // Client points become screen points by adding (100, Top + 100), and right and bottom edges
    // are excluded. For the move, leaving Top aside, the old (100, 100)-(200, 200) and the new
    // (120, 110)-(220, 210) unite to (100, 100)-(220, 210).
    const Case cases[] = {
        {"invalidated part, erased",
         [](Wnd* w) {
             Rect r{10, 20, 30, 25};
             invalidate(w, &r, true);
         },
         {110, Top + 120, 130, Top + 125}},
        {"one pixel", [](Wnd* w) {
             Dc* dc = getDc(w);
             setPixel(dc, 7, 8, Red);
             releaseDc(w, dc);
         },
         {107, Top + 108, 108, Top + 109}},
        {"a line, end point excluded",
         [pen](Wnd* w) {
             Dc* dc = getDc(w);
             selectPen(dc, pen);
             // x runs from 10 to 40 and y from 5 to 15; with the excluded edges one further, the
             // expected box is 110 to 141 across and Top + 105 to Top + 116 down.
             moveTo(dc, 40, 5);
             lineTo(dc, 10, 15);
             releaseDc(w, dc);
         },
         {110, Top + 105, 141, Top + 116}},
        {"a fill clipped by the window",
         [&red](Wnd* w) {
             Dc* dc = getDc(w);
             // The box is 100 by 100, so only 90 to 100 of the fill is left each way: a 10 by 10
             // corner at screen (190, Top + 190).
             fillRect(dc, Rect{90, 90, 300, 300}, &red);
             releaseDc(w, dc);
         },
         {190, Top + 190, 200, Top + 200}},
        {"a move: where it was and where it is",
         [](Wnd* w) { moveWindow(w, 120, 110, 100, 100, false); },
         {100, Top + 100, 220, Top + 210}},
    };
    for (const Case& c : cases) {
        // Puts the box back and flushes that damage before the presents are counted, so that a
        // case does not depend on the one before it.
        moveWindow(box, 100, 100, 100, 100, false);
        show();
        int presents = fake.presents;
        c.change(box);
        show();
        EXPECT_EQ(fake.presents, presents + 1) << c.what;
        EXPECT_EQ(presentedArea(), c.expected) << c.what;
    }
    // The loop uses EXPECT, not ASSERT, so the pen is deleted even after a failed case.
    deletePen(pen);
}

TEST_F(Damage, NothingVisibleChangedPresentsNothing) {
    Wnd* hidden = child("TestRed", 10, 10, 50, 50, 0);
    Wnd* covered = child("TestBlue", 300, 300, 20, 20, StyleVisible, box);  // wholly outside its parent
    show();
    int presents = fake.presents;
    const Brush red{false, Red};
    // Tries both sources of damage on each window: drawing straight into its Dc and asking for a
    // repaint.
    for (Wnd* w : {hidden, covered}) {
        Dc* dc = getDc(w);
        fillRect(dc, Rect{0, 0, 20, 20}, &red);
        releaseDc(w, dc);
        invalidate(w, nullptr, true);
    }
    show();
    // A second idle round would bring out a present that the first had only put off.
    show();
    EXPECT_EQ(fake.presents, presents);
}

TEST_F(Damage, AtMostOnePresentPerDisplayedFrame) {
    const int presents = changeWithinTheFrame();
    show();
    EXPECT_EQ(fake.presents, presents) << "held back to the next frame";
    EXPECT_EQ(fake.lastDeadline, 7016u) << "the wait ends when the frame is due";
    // show has already painted the change, so one empty peek at the due time is enough to present
    // it.
    fake.now = 7016;
    Message m;
    peekMessage(&m, true);
    EXPECT_EQ(fake.presents, presents + 1);
    EXPECT_EQ(presentedArea(), (Rect{100, Top + 100, 105, Top + 105}));
}

TEST_F(Damage, PresentNowShowsAChangeWithinTheSameFrame) {
    const int presents = changeWithinTheFrame();
    // Paints the change while the clock stays at 7005, short of 7016, so the present has to come
    // from presentNow.
    pump();
    presentNow();
    EXPECT_EQ(fake.presents, presents + 1) << "a program about to end shows its last state";
    EXPECT_EQ(presentedArea(), (Rect{100, Top + 100, 105, Top + 105}));
}

TEST_F(Damage, ThePiecewiseScreenEqualsAWholeComposition) {
    Wnd* red = child("TestRed", 20, 20, 120, 60);
    Wnd* inner = child("TestBlue", 10, 10, 30, 30, StyleVisible, red);
    // Filled in by their own steps; the lambdas capture by reference, so later steps see the
    // windows that earlier ones made.
    Wnd* owned = nullptr;
    Wnd* dialog = nullptr;
    const Brush blue{false, Blue};
    show();
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The order matters, since each step works on the state the last one left. The caret at client
    // x 55, for example, stands in screen column 155, inside the popup's 150 to 230, until the
    // popup moves to 400.
    const Step steps[] = {
        {"move a child over another", [&] { moveWindow(red, 90, 80, 120, 60, false); }},
        {"move a grandchild out of its parent", [&] { moveWindow(inner, 100, 40, 30, 30, false); }},
        {"raise", [&] { raiseWindow(red); }},
        {"lower", [&] { lowerWindow(red); }},
        {"hide", [&] { showWindow(red, Show::Hide); }},
        {"show", [&] { showWindow(red, Show::Show); }},
        {"resize", [&] { moveWindow(red, 60, 60, 50, 200, true); }},
        {"an owned popup", [&] { owned = popup("TestBlue", 150, 150, 80, 40); }},
        {"caret shown", [&] {
             createCaret(box, nullptr, 2, 12);
             setCaretPos(4, 4);
             showCaret(box);
         }},
        {"caret moved under the popup", [&] { setCaretPos(55, 30); }},
        {"popup moved off the caret", [&] { moveWindow(owned, 400, 300, 80, 40, false); }},
        {"drawing across the caret", [&] {
             Dc* dc = getDc(box);
             // Runs over the 2 by 12 caret at (55, 30), which is showing at this point.
             fillRect(dc, Rect{0, 0, 80, 60}, &blue);
             releaseDc(box, dc);
         }},
        {"caret hidden", [&] { hideCaret(box); }},
        {"caret shown again", [&] { showCaret(box); }},
        {"menu opened", [&] { click(4, 8); }},
        {"menu item hovered", [&] { mouse(HostEvent::MouseMove, 20, Top + 10); }},
        {"other title", [&] { mouse(HostEvent::MouseMove, 50, 8); }},
        {"nested popup", [&] { mouse(HostEvent::MouseMove, 70, Top + 30); }},
        {"nested popup closed by Left", [&] { key(KeyLeft); }},
        {"a plain item", [&] { mouse(HostEvent::MouseMove, 70, Top + 8); }},
        {"nested popup again", [&] { mouse(HostEvent::MouseMove, 70, Top + 30); }},
        {"the plain item again: the nested popup closes", [&] { mouse(HostEvent::MouseMove, 70, Top + 8); }},
        {"menu closed", [&] { key(KeyEscape); }},
        {"a dialog", [&] {
             dialog = createWindow("TestWhite", "Dialog", StylePopup | StyleCaption | StyleVisible, 200, 120, 200, 150,
                                   mainWnd, nullptr, nullptr);
         }},
        {"dialog moved", [&] { moveWindow(dialog, 230, 200, 200, 150, false); }},
        {"dialog gone", [&] { destroyWindow(dialog); }},
        {"caret destroyed", [&] { destroyCaret(); }},
        {"popup gone", [&] { destroyWindow(owned); }},
        {"child gone", [&] { destroyWindow(red); }},
    };
    for (const Step& s : steps) {
        s.run();
        show();
        composeScreen();
        // Has to be a copy, because the composition below draws over the screen.
        Surface piecewise = screen();
        // Marking the whole screen makes the second composition redo the pixels that the step's
        // own damage left out. It also gives the next step a complete screen to start from, so a
        // mismatch points to the step named.
        damageScreen(Rect{0, 0, ScreenWidth, ScreenHeight});
        composeScreen();
        ASSERT_EQ(piecewise.pixels, screen().pixels) << "after: " << s.what;
    }
}

}  // namespace

namespace {

TEST(DamageListTest, MergesWhatCostsNoMoreAndStaysShort) {
    struct Case {
        const char* what;
        std::vector<Rect> added;
        std::vector<Rect> kept;
    };
    // Two boxes join when their union has no more area than both together. In the last case the
    // third box (100) first joins the second (100) as 10 by 20 = 200; that box and the first (200)
    // then make 20 by 20 = 400, again no more than the sum.
    const Case cases[] = {
        {"empty rectangles are dropped", {{5, 5, 5, 9}, {1, 1, 0, 4}}, {}},
        {"one inside another", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
        {"side by side become one", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"apart stay apart", {{0, 0, 10, 10}, {100, 100, 110, 110}}, {{0, 0, 10, 10}, {100, 100, 110, 110}}},
        {"a box that reaches a third joins it too",
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 0, 25, 10}},
         {{0, 0, 30, 10}}},
        {"a merged box that now fits one looked at before joins it",
         {{0, 0, 10, 20}, {10, 10, 20, 20}, {10, 0, 20, 10}},
         {{0, 0, 20, 20}}},
    };
    for (const Case& c : cases) {
        DamageList d;
        for (const Rect& r : c.added) d.add(r);
        // Vectors compare by position, so the order of the kept rectangles counts too.
        std::vector<Rect> kept(d.rects(), d.rects() + d.count());
        EXPECT_EQ(kept, c.kept) << c.what;
    }
}

TEST(DamageListTest, WhenFullANewRectangleJoinsTheOneItEnlargesLeast) {
    DamageList d;
    // Neighbours are 70 apart, so a union of two would be 90 by 10 = 900 against 200 and none of
    // them merge: the list is exactly full.
    for (int i = 0; i < DamageList::Capacity; ++i) d.add(Rect{i * 80, 0, i * 80 + 10, 10});
    // Joining the third gives 15 by 40 = 600, still more than the two areas' 200, so only the lack
    // of room forces it. The fourth would give 85 by 40 = 3400.
    d.add(Rect{165, 30, 175, 40});  // nearest the third
    std::vector<Rect> kept(d.rects(), d.rects() + d.count());
    EXPECT_EQ(d.count(), DamageList::Capacity);
    EXPECT_NE(std::find(kept.begin(), kept.end(), Rect{160, 0, 175, 40}), kept.end());
    for (int i = 0; i < DamageList::Capacity; ++i) EXPECT_TRUE(d.covers(i * 80, 0)) << i;
}

}  // namespace

namespace {

struct Span {
    int y, left, right;
};

// add hands over rectangles as they are completed and finish those still open, so leaving out
// finish would lose the last ones. Sorting makes the result independent of the order of
// completion.
std::vector<Rect> spanRects(const std::vector<Span>& spans) {
    SpanRects boxes;
    std::vector<Rect> done;
    auto keep = [&done](const Rect& r) { done.push_back(r); };
    for (const Span& s : spans) boxes.add(s.y, s.left, s.right, keep);
    boxes.finish(keep);
    std::sort(done.begin(), done.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return done;
}

TEST(SpanRectsTest, SpansBecomeOneRectanglePerObject) {
    constexpr int rows = SpanRects::MaxRows;
    std::vector<Span> tall;
    // Runs to rows inclusive, one row more than fits, so that a second rectangle of a single row
    // is expected.
    for (int y = 0; y <= rows; ++y) tall.push_back({y, 0, 4});
    struct Case {
        const char* what;
        std::vector<Span> spans;
        std::vector<Rect> rects;
    };
    // Spans exclude their right end and join across rows only if they share a column: 0 to 5 and 1
    // to 6 do, 0 to 5 and 5 to 9 do not.
    const Case cases[] = {
        {"two objects side by side", {{0, 0, 5}, {0, 50, 55}, {1, 1, 6}, {1, 50, 54}},
         {{0, 0, 6, 2}, {50, 0, 55, 2}}},
        {"a span reaching two joins them", {{0, 0, 5}, {0, 10, 15}, {1, 3, 12}}, {{0, 0, 15, 2}}},
        {"columns that only touch stay apart", {{0, 0, 5}, {1, 5, 9}}, {{0, 0, 5, 1}, {5, 1, 9, 2}}},
        {"a row without a span ends it", {{0, 0, 5}, {2, 0, 5}}, {{0, 0, 5, 1}, {0, 2, 5, 3}}},
        {"a tall change is cut every MaxRows rows", tall, {{0, 0, 4, rows}, {0, rows, 4, rows + 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(spanRects(c.spans), c.rects) << c.what;
}

TEST(SpanRectsTest, MoreObjectsThanItHoldsAreAllCovered) {
    std::vector<Span> spans;
    // Five more separate objects per row than can be open at once, each 3 wide with a gap of 7.
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < SpanRects::MaxOpen + 5; ++i) spans.push_back({y, i * 10, i * 10 + 3});
    const std::vector<Rect> rects = spanRects(spans);
    for (const Span& s : spans)
        for (int x = s.left; x < s.right; ++x) {
            // Exactly 1 means that no pixel is lost and none is presented twice. Pixels in the
            // gaps are not checked, so joining objects is allowed here.
            int covering = 0;
            for (const Rect& r : rects) covering += r.contains(x, s.y);
            EXPECT_EQ(covering, 1) << x << "," << s.y;
        }
}

}  // namespace
