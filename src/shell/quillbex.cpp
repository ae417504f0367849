// Start-up, the window classes, the fixed window layout, the main loop and
// shutdown.
#include "shell/quillbex.h"

#include <cstdio>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "input/entry.h"
#include "input/input.h"
#include "input/warning.h"
#include "link/console.h"
#include "link/serial.h"
#include "platform/dialog.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/resource.h"
#include "resources/resources.h"
#include "settings/menu.h"
#include "settings/options.h"
#include "shell/state.h"
#include "text/debug.h"
#include "text/mess.h"
#include "views/galactic.h"
#include "views/info.h"
#include "views/misc.h"
#include "views/tactical.h"

struct ClassDef {
    const char* name;
    plat::WndProc proc;
    const char* cursor;  // null: the standard arrow
    plat::Stock background;
    const char* menu;
};

static const ClassDef kClasses[] = {
    {"QuillbexClass", MAINWNDPROC, "BlackBeam", plat::Stock::GreyBrush, "QuillbexMenu"},
    {"QuillbexTacticalClass", TACTICALWNDPROC, "CrossHair", plat::Stock::BlackBrush, nullptr},
    {"QuillbexEntryClass", ENTRYWNDPROC, "CrossHair", plat::Stock::BlackBrush, nullptr},
    {"QuillbexGalacticClass", GALACTICWNDPROC, "CrossHair", plat::Stock::BlackBrush, nullptr},
    {"QuillbexInfoClass", INFOWNDPROC, "CrossHair", plat::Stock::BlackBrush, nullptr},
    {"QuillbexMessClass", MESSWNDPROC, "CrossHair", plat::Stock::BlackBrush, nullptr},
    {"QuillbexConsoleClass", CONSOLEWNDPROC, "BlackBeam", plat::Stock::WhiteBrush, nullptr},
    {"QuillbexDebugClass", DEBUGWNDPROC, "BlackBeam", plat::Stock::WhiteBrush, nullptr},
    {"QuillbexWarningClass", WARNINGWNDPROC, "CrossHair", plat::Stock::WhiteBrush, nullptr},
    {"QuillbexInputClass", INPUTWNDPROC, "WhiteBeam", plat::Stock::WhiteBrush, nullptr},
    {"QuillbexMiscClass", MISCWNDPROC, "CrossHair", plat::Stock::WhiteBrush, nullptr},
    {"QuillbexMisc2Class", MISC2WNDPROC, nullptr, plat::Stock::WhiteBrush, nullptr},
};

struct WindowDef {
    plat::Wnd** handle;
    const char* className;
    uint32_t style;
    int x, y, w, h;
    const char* text;
};

constexpr uint32_t kChild = plat::StyleChild | plat::StyleClipSiblings;
constexpr uint32_t kStrip = plat::StylePopup | plat::StyleClipSiblings;

// Creation order is also the z-order among the children (each new child goes
// below the ones before it) and the destroy order.
static const WindowDef kWindows[] = {
    {&hWndTactical, "QuillbexTacticalClass", kChild, 1, 1, 375, 375, nullptr},
    {&hWndEntry, "QuillbexEntryClass", kChild, 1, 1, 375, 375, nullptr},
    {&hWndGalactic, "QuillbexGalacticClass", kChild, 375, 1, 251, 251, nullptr},
    {&hWndInfo, "QuillbexInfoClass", kChild, 375, 252, 251, 123, nullptr},
    {&hWndConsole, "QuillbexConsoleClass", kChild | plat::StyleBorder, 3, 1, 570, 384, nullptr},
    {&hWndMess, "QuillbexMessClass", kChild, 1, 1, 520, 462, nullptr},
    {&hWndDebug, "QuillbexDebugClass", kChild | plat::StyleBorder, 519, 230, 320, 330, "Debugging Messages"},
    {&hWndWarning, "QuillbexWarningClass", kStrip, 0, 9, 375, 9, nullptr},
    {&hWndInput, "QuillbexInputClass", kStrip, 0, 0, 640, 9, nullptr},
    {&hWndMisc, "QuillbexMiscClass", kStrip, 375, 9, 265, 9, nullptr},
    {&hWndMisc2, "QuillbexMisc2Class", kStrip, 604, 0, 36, 18, nullptr},
};

static const char kFontFile[] = "6x10.FON";
static const char kFontFace[] = "Six By Ten";

static plat::Accel* hAccel;

// What the create handling got as far as, so that the destroy handling
// releases only that.
static bool shipsLoaded;
static bool bitmapsLoaded;
static std::string addedFontFile;  // its path; empty until added
static bool graphicsCreated;
// Set when the create handling gave up on a failure, as opposed to the
// player closing the window while a start-up box was open.
static bool startFailed;

static bool RegisterClasses() {
    plat::Module* instance = plat::programModule();
    plat::Icon* icon = plat::loadIcon(instance, "QuillbexIcon");
    bool any = false;
    for (const ClassDef& def : kClasses) {
        plat::WndClass cls;
        cls.name = def.name;
        cls.proc = def.proc;
        cls.cursor = def.cursor ? plat::loadCursor(instance, def.cursor) : nullptr;
        cls.background = plat::stockBrush(def.background);
        cls.menuName = def.menu;
        cls.icon = icon;
        cls.instance = instance;
        any |= plat::registerClass(cls);
    }
    return any;
}

static bool LoadShips() {
    if (UseScout) {
        LoadScoutBitmaps(hInstMain);
        shipsLoaded = true;
        return true;
    }
    hInstShipDll = plat::loadLibrary("SHIP.DLL");
    if (!hInstShipDll) {
        plat::messageBox(hWndMain, "Can not find SHIP.DLL.  Program aborted.", "Error", plat::BoxOk);
        return false;
    }
    LoadShipBitmaps(hInstShipDll);
    shipsLoaded = true;
    return true;
}

static void CreateChildWindows() {
    for (const WindowDef& def : kWindows)
        *def.handle = plat::createWindow(def.className, def.text, def.style, def.x, def.y, def.w, def.h, hWndMain,
                                         nullptr, hInstMain);
}

static int32_t CreateMain(plat::Wnd* wnd) {
    hWndMain = wnd;
    hInstMain = plat::instanceOf(wnd);
    plat::Dc* dc = plat::getDc(wnd);
    if (!LoadShips()) {
        startFailed = true;
        plat::releaseDc(wnd, dc);
        plat::destroyWindow(wnd);
        return -1;
    }
    LoadAllBitmaps(hInstMain);
    bitmapsLoaded = true;
    const std::string fontFile = plat::dataPath(kFontFile);
    if (plat::addFontFile(fontFile.c_str(), kFontFace) != 0) addedFontFile = fontFile;
    if (addedFontFile.empty()) plat::messageBox(nullptr, "AddFontResource returns 0", "Debug", plat::BoxOk);
    CreateAllColors();
    CreateAllFonts(dc);
    graphicsCreated = true;
    InitOptions();
    SetColors();
    CreateChildWindows();
    InitMenu(wnd);
    SetState(ST_INIT);
    SetState(ST_COMM);
    plat::releaseDc(wnd, dc);
    return 0;
}

static void DestroyMain() {
    SerialClose();
    if (bitmapsLoaded) DeleteAllBitmaps();
    if (shipsLoaded) {
        if (UseScout) {
            DeleteScoutBitmaps();
        } else {
            DeleteShipBitmaps();
        }
    }
    if (hInstShipDll) plat::freeLibrary(hInstShipDll);
    if (!addedFontFile.empty()) plat::removeFontFile(addedFontFile.c_str());
    if (graphicsCreated) {
        DeleteAllColors();
        DeleteAllFonts();
    }
    for (const WindowDef& def : kWindows) {
        if (*def.handle) plat::destroyWindow(*def.handle);
        *def.handle = nullptr;
    }
    hInstShipDll = nullptr;
    shipsLoaded = bitmapsLoaded = graphicsCreated = false;
    addedFontFile.clear();
    hWndMain = nullptr;
    plat::postQuitMessage(0);
}

static void PaintMain(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::beginPaint(wnd, &ps);
    plat::endPaint(wnd, &ps);
}

int32_t MAINWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate: return CreateMain(wnd);
        case plat::MsgDestroy: DestroyMain(); return 0;
        case plat::MsgPaint: PaintMain(wnd); return 0;
        case plat::MsgCommand: DoMenu(wnd, msg, wParam, lParam); return 0;
        // Exit and the window's close: unsaved options are asked about first.
        case plat::MsgClose:
            if (QueryExitOptions()) plat::destroyWindow(wnd);
            return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

// An end that cannot wait for the destroy sequence (a signal, a lost
// display): the line is hung up as Hang Up does; option changes that no
// preference file has received are dropped, and the user is told.
static void EndAtOnce() {
    SerialClose();
    if (optionsHaveChanged == 1) std::fputs("quillbex: unsaved option changes dropped\n", stderr);
}

bool StartFailed() { return startFailed; }

bool StartQuillbex() {
    startFailed = false;
    plat::setEndingHook(EndAtOnce);
    RegisterProgramResources();
    // Classes of a copy already running in this process are reused.
    if (!plat::isClassRegistered("QuillbexClass") && !RegisterClasses()) {
        startFailed = true;
        return false;
    }
    plat::Wnd* wnd = plat::createWindow("QuillbexClass", ProgName, plat::StylePopup, plat::UseDefault,
                                        plat::UseDefault, plat::UseDefault, plat::UseDefault, nullptr, nullptr,
                                        plat::programModule());
    // Gone already: the create handling gave up, or the player closed the
    // window during a start-up box.
    if (!wnd || !plat::isWindow(wnd)) return false;
    hWndMain = wnd;
    plat::showWindow(hWndMain, plat::Show::Maximize);
    hAccel = plat::loadAccelerators(hInstMain, "QuillbexAccel");
    return true;
}

int RunQuillbex() {
    plat::Message msg;
    for (;;) {
        // peekMessage waits in the OS when nothing has come for two calls,
        // so polling the line after every empty peek does not spin.
        if (!plat::peekMessage(&msg, true)) {
            PollState();
            continue;
        }
        if (msg.msg == plat::MsgQuit) return 1;
        if (hWndMain && plat::translateAccelerator(hWndMain, hAccel, &msg)) continue;
        plat::translateMessage(&msg);
        plat::dispatchMessage(&msg);
    }
}
