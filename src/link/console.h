// The console window: the terminal screen, typed characters to the line.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t CONSOLEWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void InsertConsole(const uint8_t* bytes, int16_t count);
void ResetConsole();
// Forgets a control sequence cut off by the end of a connection.
void ResetConsoleParser();
void RefreshConsole();
void RedrawConsole(plat::Dc* dc);
