// The status strip and the corner window.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t MISCWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
int32_t MISC2WNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
