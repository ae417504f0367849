// A small stopwatch on the system millisecond counter.
#pragma once
#include <cstdint>

uint32_t TimerNow();
uint32_t TimerStart();
uint32_t TimerElapse();
