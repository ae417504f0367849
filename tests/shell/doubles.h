// Recording stand-ins for the modules the shell calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/calls.h"

namespace shelltest {

// Every call a double receives, as "Name" or "Name(arg)".
inline std::vector<std::string>& calls = qbxtest::calls();
using qbxtest::called;
using qbxtest::countOf;
using qbxtest::indexOf;

// What the serial double hands to PollState.
extern std::vector<uint8_t> pendingChunk;
extern int16_t pollResult;  // used when pendingChunk is empty
// State the framer doubles switch to while processing a chunk (-1: none).
extern int16_t stateAfterFraming;
// Where in the chunk that switch happens (the framer stops there).
extern int16_t switchAt;
// The bytes InsertConsole received, one entry per call.
extern std::vector<std::vector<uint8_t>> consoleChunks;

void resetDoubles();

}  // namespace shelltest
