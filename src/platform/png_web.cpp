// Surfaces to and from PNG files in a browser: its own image coders do the
// work, on the program's file system.
#include <cstdlib>

#include "platform/png.h"

extern "C" {
int qbx_save_png(const plat::Color* pixels, int width, int height, const char* path);
uint8_t* qbx_load_png(const char* path, int* width, int* height);  // RGBA, to be freed
}

namespace plat {

bool savePng(const Surface& surface, const char* path) {
    if (!path || surface.width <= 0 || surface.height <= 0) return false;
    return qbx_save_png(surface.pixels.data(), surface.width, surface.height, path) != 0;
}

bool loadPng(const char* path, Surface& surface) {
    int width = 0, height = 0;
    uint8_t* rgba = path ? qbx_load_png(path, &width, &height) : nullptr;
    if (!rgba) return false;
    surface = Surface(width, height);
    for (size_t i = 0; i < surface.pixels.size(); ++i) surface.pixels[i] = rgb(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]);
    std::free(rgba);
    return true;
}

}  // namespace plat
