// The parts of the screen that are out of date: a short list of rectangles.
#pragma once
#include "platform/types.h"

namespace plat {

class DamageList {
public:
    static constexpr int Capacity = 32;

    // Rectangles that overlap or touch so that one box covers them for no
    // more area than the two apart become that box; when the list is full the
    // new one joins the rectangle it enlarges least.
    void add(const Rect& r);
    void add(const DamageList& other);
    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }
    int count() const { return count_; }
    const Rect* rects() const { return rects_; }
    bool covers(int x, int y) const;

private:
    void removeAt(int i);
    Rect rects_[Capacity];
    int count_ = 0;
};

}  // namespace plat
