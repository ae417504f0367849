// The parts of the screen that are out of date: a short list of rectangles.
#pragma once
#include <algorithm>

#include "platform/types.h"

namespace plat {

class DamageList {
public:
    static constexpr int Capacity = 128;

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

// Rectangles built from the changed spans of rows, given top to bottom: a
// span joins the rectangle it overlaps in columns on the row above, so
// separate objects stay separate rectangles. A rectangle is handed to done
// when a row passes without touching it, when it is MaxRows tall (a slanted
// line then stays a stair of small boxes) or at finish.
class SpanRects {
public:
    static constexpr int MaxOpen = 16;
    static constexpr int MaxRows = 32;

    template <class Done>
    void add(int y, int left, int right, Done&& done) {
        if (y != row_) closeAbove(y, done);
        row_ = y;
        int into = -1;
        for (int i = 0; i < count_;) {
            if (!(open_[i].left < right && left < open_[i].right)) {
                ++i;
            } else if (into < 0) {
                open_[i] = Rect{std::min(open_[i].left, left), open_[i].top, std::max(open_[i].right, right), y + 1};
                into = i++;
            } else {  // the span bridges two: they become one
                open_[into] = unite(open_[into], open_[i]);
                removeAt(i);
            }
        }
        if (into < 0) {
            if (count_ == MaxOpen) closeAt(0, done);
            into = count_;
            open_[count_++] = Rect{left, y, right, y + 1};
        }
        if (open_[into].height() >= MaxRows) closeAt(into, done);
    }

    template <class Done>
    void finish(Done&& done) {
        while (count_ > 0) closeAt(count_ - 1, done);
    }

private:
    template <class Done>
    void closeAbove(int y, Done& done) {
        for (int i = 0; i < count_;)
            if (open_[i].bottom < y) closeAt(i, done);
            else ++i;
    }
    template <class Done>
    void closeAt(int i, Done& done) {
        done(open_[i]);
        removeAt(i);
    }
    void removeAt(int i) { open_[i] = open_[--count_]; }

    Rect open_[MaxOpen];
    int count_ = 0;
    int row_ = 0;
};

}  // namespace plat
