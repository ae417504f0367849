// The client's windows in their play layout on the headless host, with the
// real state machine and the serial line on a pseudo-terminal whose master
// the test reads.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "hosts/headless_host.h"
#include "input/entry.h"
#include "input/input.h"
#include "input/warning.h"
#include "link/console.h"
#include "link/serial.h"
#include "platform/comm.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "protocol/data.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "shell/quillbex.h"
#include "shell/state.h"
#include "support/client/graphics.h"
#include "support/client/rings.h"
#include "support/events.h"
#include "support/headless.h"
#include "support/objects.h"
#include "support/pty.h"
#include "text/debug.h"
#include "text/mess.h"
#include "text/ringbuf.h"
#include "text/screen_text.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/misc.h"
#include "views/tactical.h"

namespace qbxtext {

using Bytes = std::vector<uint8_t>;

inline int32_t TestMainProc(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    return plat::defWindowProc(wnd, msg, wParam, lParam);
}

// Pictures, fonts, colours and classes, as start-up makes them, once a run.
inline void LoadClientOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    qbxtest::loadClientGraphics();
    SixByTen();  // the tests' own copy of the face lives for the run
    struct Def {
        const char* name;
        plat::WndProc proc;
        plat::Stock background;
    };
    const Def defs[] = {
        {"QuillbexTestMainClass", TestMainProc, plat::Stock::GreyBrush},
        {"QuillbexTacticalClass", TACTICALWNDPROC, plat::Stock::BlackBrush},
        {"QuillbexEntryClass", ENTRYWNDPROC, plat::Stock::BlackBrush},
        {"QuillbexGalacticClass", GALACTICWNDPROC, plat::Stock::BlackBrush},
        {"QuillbexInfoClass", INFOWNDPROC, plat::Stock::BlackBrush},
        {"QuillbexMessClass", MESSWNDPROC, plat::Stock::BlackBrush},
        {"QuillbexConsoleClass", CONSOLEWNDPROC, plat::Stock::WhiteBrush},
        {"QuillbexDebugClass", DEBUGWNDPROC, plat::Stock::WhiteBrush},
        {"QuillbexWarningClass", WARNINGWNDPROC, plat::Stock::WhiteBrush},
        {"QuillbexInputClass", INPUTWNDPROC, plat::Stock::WhiteBrush},
        {"QuillbexMiscClass", MISCWNDPROC, plat::Stock::WhiteBrush},
        {"QuillbexMisc2Class", MISC2WNDPROC, plat::Stock::WhiteBrush},
    };
    for (const Def& d : defs) {
        plat::WndClass cls;
        cls.name = d.name;
        cls.proc = d.proc;
        cls.background = plat::stockBrush(d.background);
        plat::registerClass(cls);
    }
}

// Positions of the windows on the screen (the main window fills it).
constexpr int TacticalLeft = 1, TacticalTop = 1;
constexpr int GalacticLeft = 375, GalacticTop = 1;
constexpr int MessLeft = 1, MessTop = 1;
constexpr int WarningTop = 9, WarningWidth = 375;

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadClientOnce();
        beforeWindows = qbxtest::LiveObjects();
        InitDefaultOptions();
        InitDefaultKeyType();
        SetColors();
        ResetGameData();
        qbxtest::resetRings();
        InitMess();
        ASSERT_TRUE(pty.ok());
        pty.holdSlave();
        plat::setPortDevice("COM2", pty.slavePath().c_str());
        CreateWindows();
        ResetStateMachine();
        SetState(ST_INIT);
        SetState(ST_COMM);
        ASSERT_GE(idModemDev, 0) << "the line did not open";
        Pump();
    }

    void TearDown() override {
        // Focus flags of the views go back to their start with the focus.
        plat::setFocus(nullptr);
        for (plat::Wnd** w : Handles()) {
            if (*w) plat::destroyWindow(*w);
            *w = nullptr;
        }
        plat::destroyWindow(hWndMain);
        hWndMain = nullptr;
        plat::destroyCaret();
        SerialClose();
        ResetStateMachine();
        Pump();
        EXPECT_TRUE(beforeWindows.unchanged());
    }

    // The layout of start-up: children in this order go each below the one before.
    static std::vector<plat::Wnd**> Handles() {
        return {&hWndTactical, &hWndEntry, &hWndGalactic, &hWndInfo, &hWndConsole, &hWndMess,
                &hWndDebug, &hWndWarning, &hWndInput, &hWndMisc, &hWndMisc2};
    }

    void CreateWindows() {
        hWndMain = plat::createWindow("QuillbexTestMainClass", "Quillbex", plat::StylePopup, plat::UseDefault,
                                      plat::UseDefault, plat::UseDefault, plat::UseDefault, nullptr, nullptr,
                                      plat::programModule());
        ASSERT_NE(hWndMain, nullptr);
        plat::showWindow(hWndMain, plat::Show::Maximize);
        constexpr uint32_t child = plat::StyleChild | plat::StyleClipSiblings;
        constexpr uint32_t strip = plat::StylePopup | plat::StyleClipSiblings;
        struct Def {
            plat::Wnd** handle;
            const char* cls;
            uint32_t style;
            int x, y, w, h;
        };
        const Def defs[] = {
            {&hWndTactical, "QuillbexTacticalClass", child, 1, 1, 375, 375},
            {&hWndEntry, "QuillbexEntryClass", child, 1, 1, 375, 375},
            {&hWndGalactic, "QuillbexGalacticClass", child, 375, 1, 251, 251},
            {&hWndInfo, "QuillbexInfoClass", child, 375, 252, 251, 123},
            {&hWndConsole, "QuillbexConsoleClass", child | plat::StyleBorder, 3, 1, 570, 384},
            {&hWndMess, "QuillbexMessClass", child, 1, 1, 520, 462},
            {&hWndDebug, "QuillbexDebugClass", child | plat::StyleBorder, 519, 230, 320, 330},
            {&hWndWarning, "QuillbexWarningClass", strip, 0, 9, 375, 9},
            {&hWndInput, "QuillbexInputClass", strip, 0, 0, 640, 9},
            {&hWndMisc, "QuillbexMiscClass", strip, 375, 9, 265, 9},
            {&hWndMisc2, "QuillbexMisc2Class", strip, 604, 0, 36, 18},
        };
        for (const Def& d : defs) {
            *d.handle = plat::createWindow(d.cls, nullptr, d.style, d.x, d.y, d.w, d.h, hWndMain, nullptr,
                                           plat::programModule());
            ASSERT_NE(*d.handle, nullptr) << d.cls;
        }
    }

    plat::HeadlessHost& Host() { return session.host(); }

    // What the main loop does: messages first, then the line when idle.
    void Pump() {
        session.pump();
        PollState();
        session.pump();
    }

    void Advance(uint32_t ms) {
        session.advance(ms);
        Pump();
    }

    // Bytes from the far end, handled once the line has them (a
    // pseudo-terminal passes them on a moment after the write).
    void Receive(const Bytes& bytes) {
        ASSERT_TRUE(pty.write(bytes.data(), bytes.size()));
        for (int i = 0; i < 500 && Waiting() < bytes.size(); ++i) usleep(2000);
        Pump();
    }
    size_t Waiting() {
        plat::CommStat stat;
        plat::commError(idModemDev, &stat);
        return stat.inQueue;
    }

    void Play() {
        SetState(ST_ENTER);
        SetState(ST_PLAY);
        Pump();
    }

    void Event(plat::HostEvent::Type type, int x, int y, uint8_t button = 0, bool shift = false,
               bool ctrl = false) {
        session.push(qbxtest::mouseEvent(type, x, y, button, shift, ctrl));
        Pump();
    }
    void Move(int x, int y) { Event(plat::HostEvent::MouseMove, x, y); }
    void Press(int x, int y, uint8_t button = 0, bool shift = false, bool ctrl = false) {
        Event(plat::HostEvent::MouseDown, x, y, button, shift, ctrl);
    }
    void Release(int x, int y, uint8_t button = 0) { Event(plat::HostEvent::MouseUp, x, y, button); }
    void Click(int x, int y, uint8_t button = 0, bool shift = false, bool ctrl = false) {
        Press(x, y, button, shift, ctrl);
        Release(x, y, button);
    }

    // Characters as the keyboard delivers them to the focus window.
    void Type(const std::string& text) {
        session.type(text);
        Pump();
    }

    // Everything the client wrote to the line since the last call.
    Bytes Sent() { return pty.drain(20); }

    plat::Surface Screen() { return session.shot(); }

    qbxtest::HeadlessSession session;
    qbxtest::LiveObjects beforeWindows;  // taken before the windows are made
    qbxtest::PtyPair pty;
};

}  // namespace qbxtext
