// Ending at once, without waiting for the Exit command's destroy sequence:
// on SIGTERM, SIGINT or SIGHUP from any state, and when the display is lost.
// The signal handlers only note the signal and write to a pipe that the
// idle wait watches; the next message fetch, in the main loop or in any
// modal loop, ends the program.
#pragma once

namespace plat {

// The program's last words before such an end (hang up the line, say what
// is dropped). Called at most once: on the main thread for a signal, on the
// thread that found the display gone (not always the main one) for that.
using EndingHook = void (*)();
void setEndingHook(EndingHook hook);

// Catches the three signals; false when the pipe cannot be made.
bool catchEndSignals();
// Gives the three signals their default actions back.
void releaseEndSignals();
// Readable once a signal has come; -1 before catchEndSignals.
int endSignalFd();
// When a signal has come: the hook, the host released, and the end with
// status 0 (SIGTERM, SIGINT) or 128 + the signal (SIGHUP). Otherwise nothing.
void endIfSignalled();

}  // namespace plat
