// The trace facility and the debug window.
#pragma once
#include <cstdint>

#include "platform/window.h"

void DebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t DEBUGWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void RedrawDebug(plat::Dc* dc);
