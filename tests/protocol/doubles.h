// Recording stand-ins for the modules the protocol calls into: views,
// message window, warning line, entry window, state machine, trace and
// message boxes. Each call is logged with the packet buffer as it was then.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace prototest {

struct Call {
    std::string name;
    int arg = 0;
    std::vector<uint8_t> bytes;  // length-prefixed argument, or `packet` through its 0xFF
    std::string text;
};

std::vector<Call>& calls();
std::vector<std::string> callNames();
const Call* lastCall(const std::string& name);
int countOf(const std::string& name);

// Message boxes (text, caption).
std::vector<std::pair<std::string, std::string>>& messageBoxes();

void setClientState(int16_t state);

// Back to a fresh start: calls, trace lines, boxes, state ST_COMM, game data, framer, options.
void resetAll();

}  // namespace prototest
