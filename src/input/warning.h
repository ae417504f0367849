// The warning line: a text shown for three seconds of play.
#pragma once
#include <cstdint>

#include "platform/window.h"

void Warning(const uint8_t* text);  // length-prefixed
void WarningCstr(const char* text);
void UpdateWarning(uint32_t ms);
void InitWarning();
void RedrawWarning(plat::Dc* dc);
int32_t WARNINGWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
