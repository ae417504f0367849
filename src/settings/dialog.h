// The four option dialogs.
#pragma once
#include <cstdint>

#include "platform/window.h"

bool COLORDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t extra);
bool COMMDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t extra);
bool GENERALDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t extra);
bool OTHERDLGPROC(plat::Wnd* dlg, uint16_t msg, uint16_t id, int32_t extra);
// Fills the key list of the general dialog from the current key map; dlg has to be that dialog,
// already open.
void DisplayKeyMap(plat::Wnd* dlg);
