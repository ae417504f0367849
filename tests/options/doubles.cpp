// Stand-ins for the key-type table and the trace facility; the trace lines
// are kept so tests can see what was written.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "input/input.h"
#include "text/debug.h"

namespace optionstest {
std::vector<std::string> traceLines;
int keyTypeInits = 0;
}  // namespace optionstest

uint8_t KeyType[128];
void InitDefaultKeyType() { ++optionstest::keyTypeInits; }

void DebugMessage(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    optionstest::traceLines.emplace_back(line);
}
