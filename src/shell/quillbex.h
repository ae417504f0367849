// Start-up, window classes, the fixed window layout and shutdown.
#pragma once
#include <cstdint>

#include "platform/window.h"

extern plat::Module* hInstMain;
extern plat::Module* hInstShipDll;
extern plat::Wnd* hWndMain;
extern plat::Wnd* hWndConsole;
extern plat::Wnd* hWndEntry;
extern plat::Wnd* hWndTactical;
extern plat::Wnd* hWndGalactic;
extern plat::Wnd* hWndInfo;
extern plat::Wnd* hWndWarning;
extern plat::Wnd* hWndInput;
extern plat::Wnd* hWndMess;
extern plat::Wnd* hWndDebug;
extern plat::Wnd* hWndMisc;
extern plat::Wnd* hWndMisc2;
extern const int16_t UseDebug;
extern const int16_t UseScout;
extern const char ProgName[];

// Registers the classes, creates the main window (which loads everything and
// enters ST_COMM) and loads the accelerators. Returns false when the window
// did not come up: StartFailed then tells a failure (no ship library) from
// the player closing the window during a start-up box.
bool StartQuillbex();
bool StartFailed();
// The main loop until the quit message; returns 1.
int RunQuillbex();
int32_t MAINWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
