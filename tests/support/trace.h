// The trace facility's stand-in, support/doubles/trace.cpp, for folders that
// name it in their doubles.cmake: it keeps every line written (the real one
// keeps lines only in the debug build, for its window).
#pragma once
#include <string>
#include <vector>

namespace qbxtest {

std::vector<std::string>& traceLines();
bool traced(const std::string& line);

}  // namespace qbxtest
