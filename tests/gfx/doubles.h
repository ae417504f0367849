// Records the trace lines the graphics modules write.
#pragma once
#include <string>
#include <vector>

namespace gfxtest {

extern std::vector<std::string> debugLines;
bool logged(const std::string& line);

}  // namespace gfxtest
