// The tactical view: double-buffered frames of the player's surroundings.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t TACTICALWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void InitTactical();
void ResetTactical();
void BeginUpdate();
void EndUpdate();
void RedrawTactical();
void UpdateTactical(uint32_t ms);
void SetTacticalUpdateRate(int16_t rate);
