// Menu and accelerator commands.
#pragma once
#include <cstdint>

#include "platform/window.h"

void InitMenu(plat::Wnd* mainWnd);
void DoMenu(plat::Wnd* mainWnd, uint16_t msg, uint16_t command, int32_t extra);
