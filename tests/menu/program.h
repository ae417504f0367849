// The whole program on the headless host, run by its own main loop, with
// the serial line on a pseudo-terminal. A test is a list of steps: each runs
// when the loop (the main one or a modal dialog's) has nothing left to do,
// looks at what the last input did and pushes the next input.
#pragma once
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>

#include "gfx/color.h"
#include "gfx/font.h"
#include "platform/comm.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "settings/options.h"
#include "settings/menu.h"
#include "shell/quillbex.h"
#include "shell/state.h"
#include "support/client/rings.h"
#include "support/headless.h"
#include "support/objects.h"
#include "support/pty.h"
#include "text/ringbuf.h"

namespace qbxprogram {

using Bytes = std::vector<uint8_t>;
using Step = std::function<void()>;

inline Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Hands the loop the session's input and, whenever the loop would wait with
// nothing to do, runs the next step instead.
class StepHost : public plat::Host {
public:
    explicit StepHost(plat::HeadlessHost& inner) : inner_(inner), previous_(plat::host()) { plat::setHost(this); }
    ~StepHost() override {
        if (plat::host() == this) plat::setHost(previous_);
    }
    void then(Step step) { steps_.push_back(std::move(step)); }
    // A step to run before the ones already queued.
    void next(Step step) { steps_.push_front(std::move(step)); }
    bool done() const { return steps_.empty(); }

    void present(const plat::Surface& s, const plat::Rect* changed, int count) override {
        inner_.present(s, changed, count);
    }
    bool pollEvent(plat::HostEvent& ev) override {
        if (stash_.empty()) return inner_.pollEvent(ev);
        ev = stash_.front();
        stash_.pop_front();
        return true;
    }
    void wait(const int* fds, int fdCount, uint32_t deadlineMs) override {
        plat::HostEvent ev;
        if (!stash_.empty()) return;
        if (inner_.pollEvent(ev)) return stash_.push_back(ev);
        if (Readable(fds, fdCount)) return;
        if (!steps_.empty()) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            plat::composeScreen();
            return step();
        }
        Finish();
        inner_.wait(fds, fdCount, deadlineMs);
    }
    uint32_t nowMs() override { return inner_.nowMs(); }
    void beep() override { inner_.beep(); }
    void minimize() override { inner_.minimize(); }
    void maximize() override { inner_.maximize(); }
    void restore() override { inner_.restore(); }
    bool isMinimized() override { return inner_.isMinimized(); }
    void flash(bool on) override { inner_.flash(on); }
    void setCursor(const plat::CursorImage* c) override { inner_.setCursor(c); }
    void setIcon(int w, int h, const uint8_t* bits) override { inner_.setIcon(w, h, bits); }
    void setTitle(const char* t) override { inner_.setTitle(t); }

private:
    static bool Readable(const int* fds, int n);
    // After the last step: close what is open, then leave through Exit.
    void Finish();

    plat::HeadlessHost& inner_;
    plat::Host* previous_;
    std::deque<Step> steps_;
    std::deque<plat::HostEvent> stash_;
    int finishing_ = 0;
};

// Where a command sits in the menu: the title and the presses that reach it.
struct MenuPath {
    int title = -1;
    std::vector<uint16_t> keys;  // after the click on the title; Return follows
};
inline MenuPath FindMenuPath(uint16_t command);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the steps through the program's main loop until it ends.
    void Run();
    void then(Step step) { steps.then(std::move(step)); }

    // Input for the next step to see.
    void Alt(char c) { session.key(uint16_t(c >= 'a' && c <= 'z' ? c - 32 : c), true); }
    void Key(uint16_t code) { session.key(code); }
    void Type(const std::string& text) { session.type(text); }
    void Click(plat::Point p) {
        session.move(p.x, p.y);
        session.click(p.x, p.y);
    }
    // The menu bar: a click on the title, then the keys down to the item.
    void Choose(uint16_t command);
    // Into play as the debug menu gets there, entering first so the views start afresh.
    void EnterPlay() {
        then([this] { Choose(502); });
        then([this] { Choose(504); });
        then([] { ASSERT_EQ(GetState(), ST_PLAY); });
    }
    // Controls of the open dialog.
    void ClickControl(uint16_t id);
    void ReplaceText(uint16_t id, const std::string& text);
    std::string ControlText(uint16_t id);
    bool Checked(uint16_t id) { return plat::isDlgButtonChecked(plat::activeDialog(), id); }
    std::string DialogCaption();

    bool MenuChecked(uint16_t command) { return plat::isMenuItemChecked(plat::menuOf(hWndMain), command); }
    std::string MenuText(uint16_t command);

    // What the program wrote to the line since the last look.
    Bytes Sent(size_t n) { return pty.read(n, 2000); }
    Bytes SentAll() { return pty.drain(100); }
    // The line's current speed, as the program last configured it.
    speed_t LineSpeed();
    void SetLineSpeed(speed_t speed);

    // The warning line's pixels showing text, or showing nothing.
    bool WarningShows(const char* text);

    std::string tempDir;
    qbxtest::HeadlessSession session;
    qbxtest::LiveObjects beforeWindows;  // taken as the test starts, before its windows
    StepHost steps{session.host()};
    qbxtest::PtyPair pty;
};

// --- implementation -----------------------------------------------------------

inline bool StepHost::Readable(const int* fds, int n) {
    for (int i = 0; i < n; ++i) {
        pollfd p{fds[i], POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return true;
    }
    return false;
}

inline void StepHost::Finish() {
    if (++finishing_ > 50) {
        ADD_FAILURE() << "the program did not end after its last step";
        plat::postQuitMessage(0);
        return;
    }
    if (plat::Wnd* dlg = plat::activeDialog()) {
        char caption[100] = {};
        plat::windowText(dlg, caption, sizeof caption);
        ADD_FAILURE() << "the dialog \"" << caption << "\" was left open";
        plat::endDialog(dlg, plat::IdCancel);
    } else if (plat::isMenuOpen()) {
        inner_.push(plat::HostEvent{plat::HostEvent::KeyDown, plat::KeyEscape});
    } else if (hWndMain) {
        plat::postMessage(hWndMain, plat::MsgCommand, 199, 0);
    }
}

inline MenuPath FindMenuPath(uint16_t command) {
    const plat::MenuItemDef* d = plat::findMenu("QuillbexMenu");
    MenuPath path;
    for (int title = 0; d && d->kind != plat::MenuKind::End; ++title, ++d) {
        std::vector<uint16_t> keys;
        int depth = 0;
        for (++d; depth > 0 || d->kind != plat::MenuKind::End; ++d) {
            switch (d->kind) {
            case plat::MenuKind::Popup:
                // Hovering a nested popup opens it: the next Down is in it.
                keys.push_back(plat::KeyDown);
                ++depth;
                break;
            case plat::MenuKind::End:
                --depth;
                keys.push_back(plat::KeyLeft);  // back to the nested popup's own item
                break;
            case plat::MenuKind::Separator: break;
            case plat::MenuKind::Item:
                keys.push_back(plat::KeyDown);
                if (d->id == command) {
                    path.title = title;
                    path.keys = keys;
                    return path;
                }
                break;
            }
        }
    }
    return path;
}

inline void ProgramTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qbxmenuXXXXXX").string();
    tempDir = mkdtemp(pattern.data()) ? pattern : "";
    ASSERT_FALSE(tempDir.empty());
    setenv("XDG_CONFIG_HOME", tempDir.c_str(), 1);
    ASSERT_TRUE(pty.ok());
    pty.holdSlave();
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) plat::setPortDevice(port, pty.slavePath().c_str());
    ResetStateMachine();
    // Ring handles are not reused, and every start of the main window makes its rings anew.
    qbxtest::resetRings();
    optionsHaveChanged = 0;  // as in a fresh process, so start-up asks nothing
    ShowDebugMenu(true);     // the state commands take the tests into play
    SetExitAnswer(plat::IdNo);  // as a scripted run: the last Exit discards changes
    ASSERT_TRUE(StartQuillbex());
    session.pump();
}

inline void ProgramTest::TearDown() {
    if (hWndMain) plat::destroyWindow(hWndMain);
    session.pump();
    EXPECT_TRUE(beforeWindows.unchanged());
    ResetStateMachine();
    std::filesystem::remove_all(tempDir);
}

inline void ProgramTest::Run() {
    RunQuillbex();
    EXPECT_TRUE(steps.done()) << "the program ended before its last step";
    EXPECT_EQ(hWndMain, nullptr);
}

inline void ProgramTest::Choose(uint16_t command) {
    MenuPath path = FindMenuPath(command);
    ASSERT_GE(path.title, 0) << "no menu item " << command;
    const plat::MenuItemDef* d = plat::findMenu("QuillbexMenu");
    plat::Dc* dc = plat::getDc(nullptr);
    plat::selectFont(dc, plat::systemFont());
    int x = 0, title = 0;
    for (int depth = 0;; ++d) {
        if (depth == 0 && d->kind == plat::MenuKind::Popup) {
            int w = plat::textExtent(dc, d->text, int(std::strlen(d->text))).cx + 16;
            if (title++ == path.title) {
                x += w / 2;
                break;
            }
            x += w;
        }
        if (d->kind == plat::MenuKind::Popup) ++depth;
        if (d->kind == plat::MenuKind::End) --depth;
    }
    plat::releaseDc(nullptr, dc);
    Click(plat::Point{x, plat::MenuBarHeight / 2});
    for (uint16_t k : path.keys) Key(k);
    Key(plat::KeyReturn);
}

inline void ProgramTest::ClickControl(uint16_t id) {
    plat::Wnd* c = plat::dlgItem(plat::activeDialog(), id);
    ASSERT_NE(c, nullptr) << "no control " << id;
    plat::Rect r = plat::clientRect(c);
    Click(plat::clientToScreen(c, plat::Point{r.width() / 2, r.height() / 2}));
}

inline std::string ControlTextOf(plat::Wnd* dlg, uint16_t id) {
    char text[300];
    plat::dlgItemText(dlg, id, text, sizeof text);
    return text;
}

inline std::string ProgramTest::ControlText(uint16_t id) { return ControlTextOf(plat::activeDialog(), id); }

// The keys go to the window that has the focus when they are taken from the
// host, so the typing waits until the click has been handled.
inline void ProgramTest::ReplaceText(uint16_t id, const std::string& text) {
    ClickControl(id);
    steps.next([this, id, text] {
        Key(plat::KeyEnd);
        for (size_t i = ControlText(id).size(); i > 0; --i) Key(plat::KeyBack);
        Type(text);
    });
}

inline std::string ProgramTest::DialogCaption() {
    char text[100] = {};
    plat::windowText(plat::activeDialog(), text, sizeof text);
    return text;
}

inline std::string ProgramTest::MenuText(uint16_t command) {
    const char* text = plat::menuItemText(plat::menuOf(hWndMain), command);
    return text ? text : "(none)";
}

inline speed_t ProgramTest::LineSpeed() {
    termios t{};
    tcgetattr(pty.master(), &t);
    return cfgetospeed(&t);
}

inline void ProgramTest::SetLineSpeed(speed_t speed) {
    termios t{};
    tcgetattr(pty.master(), &t);
    cfsetspeed(&t, speed);
    tcsetattr(pty.master(), TCSANOW, &t);
}

inline bool ProgramTest::WarningShows(const char* text) {
    plat::Rect r = plat::windowRect(hWndWarning);
    plat::Dc* screenDc = plat::getDc(nullptr);
    plat::Dc* mem = plat::createMemoryDc(screenDc);
    plat::Bitmap* bm = plat::createCompatibleBitmap(screenDc, r.width(), r.height());
    plat::releaseDc(nullptr, screenDc);
    plat::Bitmap* old = plat::selectBitmap(mem, bm);
    plat::fillRect(mem, plat::Rect{0, 0, r.width(), r.height()}, BrushTable[RED]);
    plat::selectFont(mem, hfntCourierNew8);
    plat::setTextColor(mem, ColorTable[WHITE]);
    plat::setBkColor(mem, ColorTable[BLACK]);
    int n = int(std::strlen(text));
    if (n > 0) plat::textOut(mem, (r.width() - plat::textExtent(mem, text, n).cx) / 2, -3, text, n);
    plat::Surface want = bm->surface;
    plat::selectBitmap(mem, old);
    plat::deleteBitmap(bm);
    plat::deleteDc(mem);
    plat::composeScreen();
    const plat::Surface& screen = plat::screen();
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (screen.at(r.left + x, r.top + y) != want.at(x, y)) return false;
    return true;
}

}  // namespace qbxprogram
