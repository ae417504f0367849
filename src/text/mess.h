// The message window: messages, player list and key help.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t MESSWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void InsertMessage(const uint8_t* text);  // length-prefixed
void InsertMessageCstr(const char* text);
void PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InsertPlayer(int16_t slot, const uint8_t* line);  // length-prefixed
void RemovePlayer(int16_t slot);
int16_t ParseMessage(const uint8_t* text);
int16_t GetMessMode();
int16_t ToggleMessMode();
void SwitchMessMode(int16_t mode);
void ToggleMessShortMode();
void ToggleMessHelpMode();
bool MessHelpShown();
// Back under the views (and the debug window under it), where it lies unraised.
void LowerMess();
void RedrawMess(plat::Dc* dc, plat::Font* font);
void RefreshMess();
void InitMess();
