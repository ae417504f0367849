// A recording stand-in for the trace facility, which only records while the
// debug build switch is on.
#include "doubles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "text/debug.h"

namespace gfxtest {

std::vector<std::string> debugLines;

bool logged(const std::string& line) { return std::find(debugLines.begin(), debugLines.end(), line) != debugLines.end(); }

}  // namespace gfxtest

void DebugMessage(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gfxtest::debugLines.emplace_back(buffer);
}
