// The galactic map: planet layer and players, repainted every 500 ms.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t GALACTICWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void InitGalactic();
void ResetGalactic();
void EraseAllPlanets();
void RefreshGalacticPlanets();
void RefreshGalacticPlayers();
void RefreshGalactic();
void RedrawGalactic();
void UpdateGalactic(uint32_t ms);
