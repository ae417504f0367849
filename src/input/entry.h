// The entry window: race counts, open races, race and ship choice.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t ENTRYWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void InitEntry();
void ResetEntry();
void RefreshEntry();
int16_t EntryBoxAt(int16_t x, int16_t y);
void HatchEntryBox(plat::Dc* dc, int16_t i);
