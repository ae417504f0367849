/*
 * Collects each DebugMessage as a formatted string in one shared list, which traced searches for a
 * whole-line match.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "support/trace.h"
#include "text/debug.h"

namespace qbxtest {

std::vector<std::string>& traceLines() {
    static std::vector<std::string> lines;
    return lines;
}

bool traced(const std::string& line) {
    return std::find(traceLines().begin(), traceLines().end(), line) != traceLines().end();
}

}  // namespace qbxtest

void DebugMessage(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters plus the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    qbxtest::traceLines().emplace_back(line);
}
