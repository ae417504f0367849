// A fresh table of line rings for each test. A run of the program creates
// its rings once and never reuses a handle; tests start the windows that
// own rings many times in one run.
#pragma once

namespace qbxtest {

// Deletes every ring and hands out handles from 0 again.
void resetRings();

}  // namespace qbxtest
