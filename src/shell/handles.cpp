// The program-wide handles and switches that start-up fills in.
#include "shell/quillbex.h"

plat::Module* hInstMain = nullptr;
plat::Module* hInstShipDll = nullptr;
plat::Wnd* hWndMain = nullptr;
plat::Wnd* hWndConsole = nullptr;
plat::Wnd* hWndEntry = nullptr;
plat::Wnd* hWndTactical = nullptr;
plat::Wnd* hWndGalactic = nullptr;
plat::Wnd* hWndInfo = nullptr;
plat::Wnd* hWndWarning = nullptr;
plat::Wnd* hWndInput = nullptr;
plat::Wnd* hWndMess = nullptr;
plat::Wnd* hWndDebug = nullptr;
plat::Wnd* hWndMisc = nullptr;
plat::Wnd* hWndMisc2 = nullptr;

// Build options, never changed at run time.
const int16_t UseDebug = QBX_USE_DEBUG;
const int16_t UseScout = QBX_USE_SCOUT;
const char ProgName[] = "Quillbex";
