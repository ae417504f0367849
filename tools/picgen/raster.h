// A small 1-bit canvas for the picture generators: pixel plotting, shapes
// sampled in continuous coordinates (so hulls can be rotated before they are
// rasterised), and the XBM writer.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace pic {

struct Canvas {
    int w = 0, h = 0;
    std::vector<uint8_t> ink;  // 1 where the picture's shape is

    Canvas(int width, int height) : w(width), h(height), ink(size_t(width) * size_t(height), 0) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    bool get(int x, int y) const { return inside(x, y) && ink[size_t(y) * size_t(w) + size_t(x)]; }
    void set(int x, int y, bool on = true) {
        if (inside(x, y)) ink[size_t(y) * size_t(w) + size_t(x)] = on ? 1 : 0;
    }
    void hline(int x0, int x1, int y, bool on = true) {
        for (int x = x0; x <= x1; ++x) set(x, y, on);
    }
    void vline(int x, int y0, int y1, bool on = true) {
        for (int y = y0; y <= y1; ++y) set(x, y, on);
    }
    // Inclusive corners.
    void frame(int x0, int y0, int x1, int y1) {
        hline(x0, x1, y0);
        hline(x0, x1, y1);
        vline(x0, y0, y1);
        vline(x1, y0, y1);
    }
    void fill(int x0, int y0, int x1, int y1, bool on = true) {
        for (int y = y0; y <= y1; ++y) hline(x0, x1, y, on);
    }
    // Bresenham, both end points drawn.
    void line(int x0, int y0, int x1, int y1) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            set(x0, y0);
            if (x0 == x1 && y0 == y1) return;
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    }
    // Rows of '#' (ink) and anything else (no ink), placed at (x, y).
    void art(int x, int y, std::initializer_list<const char*> rows) {
        int r = 0;
        for (const char* row : rows) {
            for (int c = 0; row[c]; ++c)
                if (row[c] == '#') set(x + c, y + r);
            ++r;
        }
    }
    void blit(const Canvas& src, int x, int y) {
        for (int sy = 0; sy < src.h; ++sy)
            for (int sx = 0; sx < src.w; ++sx)
                if (src.get(sx, sy)) set(x + sx, y + sy);
    }
    int count() const {
        int n = 0;
        for (uint8_t v : ink) n += v;
        return n;
    }
};

// A region of the plane: true where a point lies inside.
using Region = std::function<bool(double x, double y)>;

inline Region disc(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0;
    };
}
inline Region ringRegion(double cx, double cy, double r, double thickness) {
    return [=](double x, double y) {
        double d = std::hypot(x - cx, y - cy);
        return d <= r && d >= r - thickness;
    };
}
inline Region box(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
// A thick segment with round ends.
inline Region capsule(double x0, double y0, double x1, double y1, double radius) {
    return [=](double x, double y) {
        double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= radius;
    };
}
// Even-odd polygon.
inline Region polygon(std::vector<std::pair<double, double>> pts) {
    return [pts = std::move(pts)](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            auto [xi, yi] = pts[i];
            auto [xj, yj] = pts[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
}
inline Region unite(std::vector<Region> parts) {
    return [parts = std::move(parts)](double x, double y) {
        for (const Region& r : parts)
            if (r(x, y)) return true;
        return false;
    };
}
inline Region subtract(Region a, Region b) {
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}
// The region turned clockwise (screen coordinates, y down) by angle radians about (cx, cy).
inline Region rotate(Region r, double angle, double cx, double cy) {
    double c = std::cos(angle), s = std::sin(angle);
    return [=](double x, double y) {
        double dx = x - cx, dy = y - cy;
        return r(cx + c * dx + s * dy, cy - s * dx + c * dy);
    };
}

// Inks every pixel whose area the region covers by at least `threshold`
// (8x8 samples per pixel).
inline void paint(Canvas& cv, const Region& r, double threshold = 0.5) {
    constexpr int N = 8;
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            int hits = 0;
            for (int j = 0; j < N; ++j)
                for (int i = 0; i < N; ++i) hits += r(x + (i + 0.5) / N, y + (j + 0.5) / N);
            if (hits >= threshold * N * N) cv.set(x, y);
        }
}

// XBM text. With inkIsSet the shape's pixels are 1 bits, otherwise 0 bits
// (the usual case: the picture's shape is its clear pixels).
inline std::string xbm(const std::string& name, const Canvas& cv, bool inkIsSet, int hotX = -1, int hotY = -1) {
    std::string out = "#define " + name + "_width " + std::to_string(cv.w) + "\n#define " + name + "_height " +
                      std::to_string(cv.h) + "\n";
    if (hotX >= 0)
        out += "#define " + name + "_x_hot " + std::to_string(hotX) + "\n#define " + name + "_y_hot " +
               std::to_string(hotY) + "\n";
    out += "static unsigned char " + name + "_bits[] = {";
    int n = 0;
    for (int y = 0; y < cv.h; ++y)
        for (int bx = 0; bx < (cv.w + 7) / 8; ++bx) {
            unsigned byte = 0;
            for (int b = 0; b < 8; ++b) {
                int x = bx * 8 + b;
                bool bit = x < cv.w ? (cv.get(x, y) == inkIsSet) : !inkIsSet;
                if (bit) byte |= 1u << b;
            }
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", byte);
            out += (n % 12 == 0 ? "\n   " : " ");
            out += hex;
            out += ",";
            ++n;
        }
    out.back() = '}';
    out += ";\n";
    return out;
}

}  // namespace pic
