/*
 * Keeps one shared, unowned Host pointer for the platform, and brings a host's copy of the screen
 * up to date rectangle by rectangle, or whole when the sizes differ.
 */
#include "platform/host.h"

#include <algorithm>

namespace plat {

namespace {
Host* current = nullptr;
}  // namespace

void setHost(Host* h) { current = h; }
Host* host() { return current; }

void copyChanged(Surface& copy, const Surface& screen, const Rect* changed, int count) {
    if (copy.width != screen.width || copy.height != screen.height) {
        copy = screen;
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Clipped first, as a rectangle reaching past the screen would index outside pixels.
        Rect r = intersect(changed[i], Rect{0, 0, screen.width, screen.height});
        for (int y = r.top; y < r.bottom; ++y) {
            const Color* from = &screen.pixels[size_t(y) * size_t(screen.width) + size_t(r.left)];
            std::copy(from, from + r.width(), &copy.at(r.left, y));
        }
    }
}

}  // namespace plat
