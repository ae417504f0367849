#include "platform/damage.h"

#include <cstdint>

namespace plat {

namespace {

int64_t area(const Rect& r) { return r.empty() ? 0 : int64_t(r.width()) * r.height(); }

// Only boxes that overlap or touch can share a box no larger than the two:
// between any others lies a gap. Four comparisons spare most areas.
bool touch(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

void DamageList::removeAt(int i) { rects_[i] = rects_[--count_]; }

void DamageList::add(const Rect& r) {
    if (r.empty()) return;
    Rect box = r;
    // A merge can make the box reach others, so look again until none joins.
    for (int i = 0; i < count_;) {
        if (touch(rects_[i], box) && area(unite(rects_[i], box)) <= area(rects_[i]) + area(box)) {
            box = unite(rects_[i], box);
            removeAt(i);
            i = 0;
        } else {
            ++i;
        }
    }
    if (count_ < Capacity) {
        rects_[count_++] = box;
        return;
    }
    int best = 0;
    for (int i = 1; i < count_; ++i)
        if (area(unite(rects_[i], box)) - area(rects_[i]) < area(unite(rects_[best], box)) - area(rects_[best])) best = i;
    Rect joined = unite(rects_[best], box);
    removeAt(best);
    add(joined);
}

void DamageList::add(const DamageList& other) {
    // Nothing in a list merges with another of the same list.
    if (empty()) return void(*this = other);
    for (int i = 0; i < other.count_; ++i) add(other.rects_[i]);
}

bool DamageList::covers(int x, int y) const {
    for (int i = 0; i < count_; ++i)
        if (rects_[i].contains(x, y)) return true;
    return false;
}

}  // namespace plat
