// Writes the ship library: 480 pictures SHIP000..SHIP479, one per race,
// class and heading, as concatenated XBM text (see README.md).
//
// Each race has its own hull family; the classes differ in size and build;
// every hull is drawn nose up and turned clockwise in 16 steps of 22.5 degrees.
#include <cmath>
#include <cstdio>
#include <string>

#include "raster.h"

using pic::Region;

namespace {

constexpr int Races = 5;    // Federation, Romulan, Klingon, Orion, Independent
constexpr int Classes = 6;  // SC, DD, CA, BB, AS, SB
constexpr int Headings = 16;
constexpr double Pi = 3.14159265358979323846;
// The picture's centre: the tactical view puts pixel (7, 7) on the ship's position.
constexpr double C = 7.5;

enum Class { SC, DD, CA, BB, AS, SB };

// Hull coordinates: u across, v along the ship (v < 0 towards the nose),
// in pixels from the centre.
Region Disc(double u, double v, double ru, double rv) { return pic::disc(C + u, C + v, ru, rv); }
Region Bar(double u0, double v0, double u1, double v1, double r) { return pic::capsule(C + u0, C + v0, C + u1, C + v1, r); }
Region Poly(std::initializer_list<std::pair<double, double>> pts) {
    std::vector<std::pair<double, double>> p;
    for (auto [u, v] : pts) p.push_back({C + u, C + v});
    return pic::polygon(p);
}
// A part and its mirror image across the ship's axis.
Region PairBar(double u0, double v0, double u1, double v1, double r) {
    return pic::unite({Bar(u0, v0, u1, v1, r), Bar(-u0, v0, -u1, v1, r)});
}

// Size of each class, as a fraction of the largest hull.
double Scale(int cls) {
    static const double scale[Classes] = {0.55, 0.72, 0.86, 1.0, 0.84, 1.0};
    return scale[cls];
}

// Federation: a saucer forward, a slim body behind it, two nacelles on pylons.
Region Federation(int cls, double s) {
    if (cls == SB)  // a wheel: ring, hub and four spokes
        return pic::unite({pic::ringRegion(C, C, 7.2, 1.6), Disc(0, 0, 2.2, 2.2), Bar(0, -6, 0, 6, 0.8),
                           Bar(-6, 0, 6, 0, 0.8)});
    double saucer = (cls == DD ? 2.6 : cls == BB ? 3.6 : 3.2) * s;
    double span = (cls == AS ? 5.0 : 4.4) * s;
    double nacelle = (cls == BB ? 1.2 : 0.95) * s;
    if (cls == SC)  // a saucer and a single engine behind it
        return pic::unite({Disc(0, -2.4 * s, 3.8 * s, 3.6 * s), Bar(0, 0, 0, 6.8 * s, 1.5 * s)});
    std::vector<Region> parts = {Disc(0, -3.0 * s, saucer, saucer * 0.95), Bar(0, -1.0 * s, 0, 3.6 * s, 1.0 * s),
                                 PairBar(span, 0.2 * s, span, 6.6 * s, nacelle),
                                 PairBar(0.4, 2.2 * s, span, 3.4 * s, 0.55 * s)};
    if (cls == AS) parts.push_back(pic::box(C - 3.4 * s, C + 1.0 * s, C + 3.4 * s, C + 5.4 * s));  // troop pod
    if (cls == BB) parts.push_back(Disc(0, 2.6 * s, 1.8 * s, 2.4 * s));
    return pic::unite(parts);
}

// Romulan: a bird with wide swept wings and a short beak.
Region Romulan(int cls, double s) {
    if (cls == SB)  // a six-pointed hub with a hollow centre
        return pic::subtract(
            pic::unite({Poly({{0, -7.3}, {2.2, -2.2}, {7.3, 0}, {2.2, 2.2}, {0, 7.3}, {-2.2, 2.2}, {-7.3, 0}, {-2.2, -2.2}}),
                        Disc(0, 0, 4.2, 4.2)}),
            Disc(0, 0, 1.6, 1.6));
    double wing = (cls == DD ? 6.0 : cls == BB ? 7.2 : 6.8) * s;
    double root = (cls == AS ? 3.4 : 2.4) * s;
    std::vector<Region> parts = {
        Poly({{0, -6.8 * s}, {root, -1.6 * s}, {wing, 4.4 * s}, {wing * 0.55, 5.6 * s}, {0, 2.8 * s},
              {-wing * 0.55, 5.6 * s}, {-wing, 4.4 * s}, {-root, -1.6 * s}}),
        Disc(0, -4.6 * s, 1.3 * s, 2.0 * s)};
    if (cls == BB) parts.push_back(Disc(0, 1.8 * s, 2.4 * s, 2.6 * s));
    if (cls == AS) parts.push_back(pic::box(C - 3.0 * s, C - 1.0 * s, C + 3.0 * s, C + 6.4 * s));
    if (cls == SC) return pic::subtract(pic::unite(parts), Disc(0, 4.8 * s, 2.4 * s, 2.4 * s));  // a forked tail
    return pic::unite(parts);
}

// Klingon: a command bulb on a long neck ahead of a broad wing body.
Region Klingon(int cls, double s) {
    if (cls == SB)  // three arms around a hub
        return pic::unite({pic::ringRegion(C, C, 5.0, 1.8), Disc(0, 0, 1.4, 1.4), Disc(0, -5.4, 2.0, 2.0),
                           Disc(4.7, 2.7, 2.0, 2.0), Disc(-4.7, 2.7, 2.0, 2.0)});
    double wing = (cls == DD ? 5.0 : cls == BB ? 6.8 : 6.0) * s;
    double bulb = (cls == BB ? 2.2 : 1.8) * s;
    std::vector<Region> parts = {Disc(0, -5.4 * s, bulb, bulb * 0.9), Bar(0, -4.0 * s, 0, 1.0 * s, 0.75 * s),
                                 Poly({{0, -0.4 * s}, {wing, 3.6 * s}, {wing, 5.6 * s}, {0, 3.4 * s}, {-wing, 5.6 * s},
                                       {-wing, 3.6 * s}}),
                                 PairBar(wing, 2.6 * s, wing, 6.6 * s, 0.9 * s)};
    if (cls == SC) parts.pop_back();
    if (cls == AS) parts.push_back(pic::box(C - 3.2 * s, C + 1.0 * s, C + 3.2 * s, C + 6.6 * s));
    if (cls == BB) parts.push_back(Bar(0, 0, 0, 5.0 * s, 1.6 * s));
    return pic::unite(parts);
}

// Orion: a narrow dart between two forward-reaching outrigger pods.
Region Orion(int cls, double s) {
    if (cls == SB)  // an eight-pointed star
        return pic::unite({Poly({{0, -7.4}, {1.6, -1.6}, {7.4, 0}, {1.6, 1.6}, {0, 7.4}, {-1.6, 1.6}, {-7.4, 0}, {-1.6, -1.6}}),
                           Poly({{5.0, -5.0}, {1.8, 0}, {5.0, 5.0}, {0, 1.8}, {-5.0, 5.0}, {-1.8, 0}, {-5.0, -5.0}, {0, -1.8}}),
                           Disc(0, 0, 2.0, 2.0)});
    double pods = (cls == DD ? 3.6 : cls == BB ? 5.2 : 4.6) * s;
    double body = (cls == AS ? 2.6 : cls == BB ? 2.2 : 1.7) * s;
    std::vector<Region> parts = {Poly({{0, -7.0 * s}, {body, 0}, {body * 1.2, 5.6 * s}, {-body * 1.2, 5.6 * s}, {-body, 0}}),
                                 PairBar(pods, -4.6 * s, pods, 2.6 * s, 0.9 * s),
                                 PairBar(body * 0.6, 1.6 * s, pods, 0.4 * s, 0.6 * s)};
    if (cls == AS) parts.push_back(Disc(0, 3.4 * s, 2.8 * s, 2.0 * s));
    return pic::unite(parts);
}

// Independent: a blunt block with a square bridge and engine blocks behind.
Region Independent(int cls, double s) {
    if (cls == SB)  // a square frame with a hub
        return pic::unite({pic::subtract(pic::box(C - 6.8, C - 6.8, C + 6.8, C + 6.8), pic::box(C - 5.0, C - 5.0, C + 5.0, C + 5.0)),
                           Disc(0, 0, 2.4, 2.4), Bar(-5.5, -5.5, 5.5, 5.5, 0.7), Bar(-5.5, 5.5, 5.5, -5.5, 0.7)});
    double half = (cls == DD ? 1.6 : cls == AS ? 3.6 : cls == BB ? 3.4 : 2.8) * s;
    if (cls == SC) return pic::unite({pic::box(C - 2.6 * s, C - 4.4 * s, C + 2.6 * s, C + 5.0 * s),
                                      pic::box(C - 1.0 * s, C - 7.0 * s, C + 1.0 * s, C - 4.0 * s)});
    return pic::unite({pic::box(C - half, C - 4.8 * s, C + half, C + 4.2 * s),
                       pic::box(C - 1.2 * s, C - 6.8 * s, C + 1.2 * s, C - 4.0 * s),
                       pic::box(C - half - 1.4 * s, C + 2.2 * s, C - half + 0.4 * s, C + 6.6 * s),
                       pic::box(C + half - 0.4 * s, C + 2.2 * s, C + half + 1.4 * s, C + 6.6 * s)});
}

Region Hull(int race, int cls) {
    double s = Scale(cls);
    switch (race) {
    case 0: return Federation(cls, s);
    case 1: return Romulan(cls, s);
    case 2: return Klingon(cls, s);
    case 3: return Orion(cls, s);
    default: return Independent(cls, s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shipgen OUTPUT\n");
        return 2;
    }
    std::string out;
    for (int race = 0; race < Races; ++race)
        for (int cls = 0; cls < Classes; ++cls) {
            Region hull = Hull(race, cls);
            for (int dir = 0; dir < Headings; ++dir) {
                pic::Canvas cv(16, 16);
                pic::paint(cv, pic::rotate(hull, dir * Pi / 8, C, C), 0.45);
                char name[16];
                std::snprintf(name, sizeof name, "SHIP%03d", race * 96 + cls * 16 + dir);
                out += pic::xbm(name, cv, false);
            }
        }
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
