// A small stopwatch on the system millisecond counter.
#include "shell/timer.h"

#include "platform/window.h"

static uint32_t startReading;
static uint32_t lastReading;

uint32_t TimerNow() { return plat::tickCount(); }

uint32_t TimerStart() {
    startReading = TimerNow();
    return startReading;
}

// Unsigned difference, so a wrap of the counter between start and now still
// gives the time that passed.
uint32_t TimerElapse() {
    lastReading = TimerNow();
    return lastReading - startReading;
}
