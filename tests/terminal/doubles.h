// Stand-ins for the modules the console needs that are not written yet.
#pragma once
#include <cstdint>
#include <vector>

namespace termtest {

// Where SerialWrite sends its bytes (-1: nowhere) and everything it was given.
extern int lineFd;
extern std::vector<uint8_t> written;

// The console font and caret picture, as start-up would create them.
void LoadConsoleResources();

}  // namespace termtest
