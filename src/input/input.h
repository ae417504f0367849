// Key types, the game-key path of the two views, and the input line.
#pragma once
#include <cstdint>

#include "platform/window.h"

extern uint8_t KeyType[128];

void InitDefaultKeyType();
// The game-key path shared by the tactical view (window 0) and galactic map (1).
void GameKey(int16_t window, uint8_t ch, int16_t mouseX, int16_t mouseY);
void GameButton(int16_t window, uint16_t msg, uint16_t keyState, int16_t x, int16_t y);
int32_t INPUTWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
// Keys go where the player clicked last: a click on the input line, or on
// the strips beside it, gives it the focus and holds it there while the
// pointer crosses the views (which otherwise take the focus as it passes),
// until a prompt ends, a view is clicked or another window takes the focus.
void ClickInputLine();
bool InputHoldsFocus();
void ReleaseInputFocus();
void ProcessInput(char c);
void DrawInput(plat::Dc* dc);
void ChangeElxRate();
void DeclareWarAndPeace(int16_t peace);
