// The client state machine, its entry actions and the idle poll of the line.
#include "shell/state.h"

#include <algorithm>
#include <cstdio>

#include "input/entry.h"
#include "input/warning.h"
#include "link/console.h"
#include "link/modem.h"
#include "link/serial.h"
#include "protocol/data.h"
#include "shell/quillbex.h"
#include "text/debug.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/tactical.h"

static int16_t currentState = -1;  // no state yet: the first ST_INIT counts as a change
static int16_t previousState = -1;
static uint32_t lastTickTime;
static uint32_t elapsedTime;
static uint16_t timerId;

static void Hide(plat::Wnd* wnd) { plat::showWindow(wnd, plat::Show::Hide); }
static void Show(plat::Wnd* wnd) { plat::showWindow(wnd, plat::Show::ShowNoActivate); }

static void HideStrips() {
    Hide(hWndWarning);
    Hide(hWndInput);
    Hide(hWndMisc);
}

static void HideViews() {
    Hide(hWndMess);
    Hide(hWndTactical);
    Hide(hWndGalactic);
    Hide(hWndInfo);
}

static void DoInitState() {
    DebugMessage("Entering function=%s", "DoInitState");
    Hide(hWndConsole);
    Hide(hWndEntry);
    HideViews();
    if (UseDebug) Show(hWndDebug);
    plat::lowerWindow(hWndDebug);
    HideStrips();
    Show(hWndMisc2);
    SerialOpen();
    // The platform raises the 1 ms request to its own tick; pacing measures
    // real time between ticks, so the views keep their intervals.
    timerId = plat::setTimer(nullptr, 0, 1, StateTimerProc);
    DebugMessage("timerID=%d", timerId);
}

// The terminal starts from plain text and the framer from a header,
// whatever the line left half done.
static void ResetReceivers() {
    ResetFraming();
    ResetConsoleParser();
}

static void DoCommState() {
    DebugMessage("Entering function=%s", "DoCommState");
    ResetReceivers();
    plat::setWindowText(hWndMain, ProgName);
    Hide(hWndEntry);
    HideViews();
    HideStrips();
    Show(hWndMisc2);
    Show(hWndConsole);
    plat::raiseWindow(hWndConsole);
    plat::setFocus(hWndConsole);
}

static void DoEntertate() {
    DebugMessage("Entering function=%s", "DoEntertate");
    if (previousState == ST_COMM) {
        Hide(hWndConsole);
        // The key help Help > Contents may have raised over the terminal.
        Hide(hWndMess);
        LowerMess();
        InitEntry();
        InitTactical();
        InitGalactic();
        InitInfo();
        plat::setWindowText(hWndMain, "You're In!");
    } else {
        plat::setWindowText(hWndMain, ProgName);
    }
    ResetEntry();
    HideStrips();
    Show(hWndMisc2);
    Show(hWndEntry);
}

static void DoWaitState() {
    DebugMessage("Entering function=%s", "DoWaitState");
    plat::setWindowText(hWndMain, ProgName);
}

static void DoPlayState() {
    DebugMessage("Entering function=%s", "DoPlayState");
    ResetTactical();
    ResetGalactic();
    ResetInfo();
    Hide(hWndConsole);
    Hide(hWndMisc2);
    Show(hWndWarning);
    Show(hWndInput);
    Show(hWndMisc);
    Show(hWndMess);
    Show(hWndTactical);
    Show(hWndGalactic);
    Show(hWndInfo);
    Hide(hWndEntry);
}

static void DoDeadState() { DebugMessage("Entering function=%s", "DoDeadState"); }

int16_t GetState() { return currentState; }

void SetState(int16_t newState) {
    if (newState < ST_INIT || newState > ST_DEAD) {
        DebugMessage("in SetState:  invalid newState argument=%d", newState);
        return;
    }
    if (newState == currentState) return;
    previousState = currentState;
    currentState = newState;
    switch (newState) {
        case ST_INIT: DoInitState(); break;
        case ST_COMM: DoCommState(); break;
        case ST_ENTER: DoEntertate(); break;
        case ST_WAIT: DoWaitState(); break;
        case ST_PLAY: DoPlayState(); break;
        case ST_DEAD: DoDeadState(); break;
    }
}

void ReturnToTerminal() {
    QuitCount = 0;
    SetState(ST_COMM);
    ResetReceivers();
}

// The player sees why the line went, in the play history and in the
// terminal, which the client returns to as the relay's last quit packet does.
static void LineClosed(const char* why) {
    char text[200];
    int length = std::snprintf(text, sizeof text, "\r\nLine closed: %s\r\n", why);
    PrintMessage("Line closed: %s", why);
    ReturnToTerminal();
    InsertConsole(reinterpret_cast<const uint8_t*>(text), int16_t(std::min<int>(length, sizeof text - 1)));
}

void PollState() {
    int16_t n = SerialPoll();
    if (n <= 0) {
        if (const char* why = SerialTakeLineEnd()) LineClosed(why);
        return;
    }
    // A chunk can hold both the terminal's text and the relay's packets: the
    // framer stops where the client crosses between them, and the rest goes
    // the new state's way. Only text, never packet bytes, reaches the console.
    for (int16_t at = 0; at < n;)
        at = currentState == ST_COMM ? ProcessSerialDuringComm(n, at, InsertConsole) : ProcessSerialDuringPlay(n, at);
}

void StateTimerProc(plat::Wnd*, uint16_t, uint16_t, uint32_t time) {
    elapsedTime = time - lastTickTime;  // unsigned: right across a wrap of the counter
    lastTickTime = time;
    if (currentState != ST_PLAY) return;
    UpdateTactical(elapsedTime);
    UpdateWarning(elapsedTime);
    UpdateGalactic(elapsedTime);
}

void ResetStateMachine() {
    if (timerId != 0) plat::killTimer(nullptr, timerId);
    timerId = 0;
    currentState = -1;
    previousState = -1;
    lastTickTime = 0;
    elapsedTime = 0;
}
