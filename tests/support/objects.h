// The platform's count of live pens, brushes, fonts and bitmaps, taken
// before windows are made, so a test can see that destroying them gave
// every drawing object back.
#pragma once
#include <gtest/gtest.h>

#include "platform/draw.h"

namespace qbxtest {

class LiveObjects {
public:
    LiveObjects();
    // Whether every kind counts as many objects as when this was taken.
    ::testing::AssertionResult unchanged() const;

private:
    int counts_[4];
};

}  // namespace qbxtest
