// icongen: the desktop icon, drawn from the program's own window icon
// (QuillbexIcon.xbm) in the window's colours: set bits black, clear white.
//   icongen FILE.svg          the scalable icon, one square per bit
//   icongen FILE.png SIZE     a SIZE x SIZE picture, each pixel the share of
//                             white it covers, so sizes that are no multiple
//                             of the art stay even
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "QuillbexIcon.xbm"

namespace {

constexpr int kSide = QuillbexIcon_width;
static_assert(QuillbexIcon_width == QuillbexIcon_height, "the icon is square");

bool black(int x, int y) { return QuillbexIcon_bits[y * ((kSide + 7) / 8) + x / 8] & (1 << (x % 8)); }

// Each row's runs of clear bits as one path over a black square.
std::string svg() {
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSide << "\" height=\"" << kSide
        << "\" viewBox=\"0 0 " << kSide << " " << kSide << "\" shape-rendering=\"crispEdges\">\n"
        << "<rect width=\"" << kSide << "\" height=\"" << kSide << "\" fill=\"#000\"/>\n<path fill=\"#fff\" d=\"";
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide;) {
            if (black(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < kSide && !black(end, y)) ++end;
            out << "M" << x << " " << y << "h" << end - x << "v1h-" << end - x << "z";
            x = end;
        }
    out << "\"/>\n</svg>\n";
    return out.str();
}

// Grey levels at SIZE: a grid fine enough to hold both the art's and the
// picture's pixels whole is counted under each picture pixel.
std::vector<uint8_t> grey(int size) {
    const int fine = std::lcm(size, kSide);
    const int perPixel = fine / size, perBit = fine / kSide, cells = perPixel * perPixel;
    std::vector<uint8_t> out(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int white = 0;
            for (int fy = y * perPixel; fy < (y + 1) * perPixel; ++fy)
                for (int fx = x * perPixel; fx < (x + 1) * perPixel; ++fx) white += !black(fx / perBit, fy / perBit);
            out[size_t(y) * size_t(size) + size_t(x)] = uint8_t((255 * white + cells / 2) / cells);
        }
    return out;
}

bool writePng(const char* file, int size) {
    const std::vector<uint8_t> pixels = grey(size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&image, file, 0, pixels.data(), size, nullptr) != 0;
}

bool writeText(const char* file, const std::string& text) {
    FILE* f = std::fopen(file, "w");
    if (!f) return false;
    bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : "";
    const int size = argc == 3 ? std::atoi(argv[2]) : 0;
    bool ok;
    if (argc == 2 && endsWith(file, ".svg")) ok = writeText(argv[1], svg());
    else if (argc == 3 && endsWith(file, ".png") && size > 0 && size <= 4096) ok = writePng(argv[1], size);
    else {
        std::fputs("usage: icongen FILE.svg | icongen FILE.png SIZE\n", stderr);
        return 2;
    }
    if (!ok) std::fprintf(stderr, "icongen: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
