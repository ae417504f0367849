// Replay of a recording: its received side reaches the client as if it came
// from the line, at the recorded pace, a multiple of it, or as fast as the
// client takes it. What the client writes is compared with what the
// recording sent, never sent anywhere; a difference is warned about.
#pragma once
#include <cstdint>
#include <string>

// Reads the recording; false (with the reason) when its header is not one.
// speed: 1 the recorded pace, X times it, 0 as fast as possible. Without
// hold the program ends once the recording has been played.
bool ReplayStart(const char* path, double speed, bool hold, std::string& error);
bool Replaying();
// The next received chunk into buf once it is due; 0 while none is.
int16_t ReplayPoll(uint8_t* buf, int16_t size);
// inTerminal: sent while the terminal shows, which a recording may hold masked.
void ReplaySent(const void* bytes, int16_t count, bool inTerminal);
void ReplayStop();
