// The play screen's set-up shared by the view benchmarks: the program's
// pictures, colours and fonts, and a main window holding the tactical view
// beside one other view.
#pragma once
#include <cstdio>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "platform/font.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "views/tactical.h"

namespace benchscreen {

constexpr int View = 375;

struct Windows {
    plat::Wnd* main = nullptr;
    plat::Wnd* tactical = nullptr;
    plat::Wnd* other = nullptr;
};

inline void RegisterClassOf(const char* name, plat::WndProc proc) {
    plat::WndClass c;
    c.name = name;
    c.proc = proc;
    plat::registerClass(c);
}

// Loads what the views draw with and creates the windows; the other view
// has the given procedure and place.
inline Windows CreatePlayScreen(plat::WndProc otherProc, plat::Rect otherPlace) {
    using namespace plat;
    RegisterProgramBitmaps();
    LoadAllBitmaps(programModule());
    if (Module* ships = loadLibrary("SHIP.DLL")) {
        LoadShipBitmaps(ships);
        freeLibrary(ships);
    } else {
        std::fprintf(stderr, "SHIP.DLL missing beside the benchmark: ships draw nothing\n");
    }
    addFontFile("6x10.FON", "Six By Ten");
    CreateAllColors();
    CreateAllFonts(nullptr);
    InitDefaultOptions();
    SetColors();
    RegisterClassOf("BenchMain", defWindowProc);
    RegisterClassOf("BenchTactical", TACTICALWNDPROC);
    RegisterClassOf("BenchOther", otherProc);
    Windows w;
    w.main = createWindow("BenchMain", "", StylePopup | StyleVisible, 0, 0, ScreenWidth, ScreenHeight, nullptr,
                          nullptr, nullptr);
    w.tactical = createWindow("BenchTactical", nullptr, StyleChild | StyleVisible, 1, 1, View, View, w.main,
                              nullptr, nullptr);
    w.other = createWindow("BenchOther", nullptr, StyleChild | StyleVisible, otherPlace.left, otherPlace.top,
                           otherPlace.right - otherPlace.left, otherPlace.bottom - otherPlace.top, w.main, nullptr,
                           nullptr);
    InitTactical();
    return w;
}

}  // namespace benchscreen
