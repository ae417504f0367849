// The line recorder: every chunk read from or written to the serial line,
// with its time and direction, appended to a recording file as the session
// runs. Buffered; flushed at least once a second and when it stops.
#pragma once
#include <cstdint>
#include <string>

// Creates the file; false (with the reason) when it cannot. Unless
// terminalInClear, what is sent while the terminal shows is recorded masked.
bool RecorderStart(const char* path, bool terminalInClear, std::string& error);
// The port is known once it opens: the header is written then, once.
void RecordLineOpened(const char* port);
void RecordLine(char direction, const void* bytes, int count, bool inTerminal = false);
// Writes what is buffered and closes the file; false when a write failed.
bool RecorderStop();
