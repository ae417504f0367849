// Menu and accelerator commands.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The Debug menu is for developers: InitMenu takes it off the bar unless
// ShowDebugMenu(true) came first (--debug) or quillbex.ini says "debug=1"
// in its [Preference] section.
void ShowDebugMenu(bool shown);
void InitMenu(plat::Wnd* mainWnd);
void DoMenu(plat::Wnd* mainWnd, uint16_t msg, uint16_t command, int32_t extra);
