// The info panel: the ship's gauges and indicators, drawn incrementally.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t INFOWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void InitInfo();
void ResetInfo();
void GetShipInfo(int16_t shipClass);
void RefreshInfo();
