/*
 * Counts the live drawing objects of each kind at construction, then counts again on request and
 * names every kind whose number rose or fell.
 */
#include "support/objects.h"

#include <string>

namespace qbxtest {

namespace {
// kNames and counts_ follow this order by index, so a new kind needs a place in all three and in
// both loops' bound of 4.
constexpr plat::ObjectKind kKinds[] = {plat::ObjectKind::Pen, plat::ObjectKind::Brush, plat::ObjectKind::Font,
                                       plat::ObjectKind::Bitmap};
constexpr const char* kNames[] = {"pens", "brushes", "fonts", "bitmaps"};
}  // namespace

LiveObjects::LiveObjects() {
    for (int i = 0; i < 4; ++i) counts_[i] = plat::liveObjects(kKinds[i]);
}

::testing::AssertionResult LiveObjects::unchanged() const {
    std::string diff;
    for (int i = 0; i < 4; ++i) {
        const int now = plat::liveObjects(kKinds[i]);
        if (now != counts_[i])
            diff += std::string(" ") + kNames[i] + " " + std::to_string(counts_[i]) + " -> " + std::to_string(now);
    }
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "live drawing objects changed:" << diff;
}

}  // namespace qbxtest
