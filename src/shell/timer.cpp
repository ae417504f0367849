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

// A reading at or before the start (also one across a wrap of the counter)
// counts as no time.
uint32_t TimerElapse() {
    lastReading = TimerNow();
    return lastReading > startReading ? lastReading - startReading : 0;
}
