// Client state machine and the idle poll of the serial line.
#pragma once
#include <cstdint>

#include "platform/window.h"

enum : int16_t { ST_INIT = 0, ST_COMM = 1, ST_ENTER = 2, ST_WAIT = 3, ST_PLAY = 4, ST_DEAD = 5 };

int16_t GetState();
void SetState(int16_t newState);
void PollState();
// The call is over, the relay with it: the terminal, with nothing half read.
void ReturnToTerminal();
void StateTimerProc(plat::Wnd* wnd, uint16_t msg, uint16_t id, uint32_t time);
// Back to "no state yet" (tests).
void ResetStateMachine();
