// Recording stand-ins for the modules the shell calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shelltest {

// Every call a double receives, as "Name" or "Name(arg)".
extern std::vector<std::string> calls;
int countOf(const std::string& call);
bool called(const std::string& call);
// Index of the first matching call, -1 when absent.
int indexOf(const std::string& call);

// What the serial double hands to PollState.
extern std::vector<uint8_t> pendingChunk;
extern int16_t pollResult;  // used when pendingChunk is empty
// State the framer doubles switch to while processing a chunk (-1: none).
extern int16_t stateAfterFraming;
// The bytes InsertConsole received, one entry per call.
extern std::vector<std::vector<uint8_t>> consoleChunks;

void resetDoubles();

}  // namespace shelltest
