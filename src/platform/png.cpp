// PNG through libpng's simplified interface.
#include "platform/png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace plat {

// Far above any screen; keeps a hostile header from asking for gigabytes.
constexpr uint64_t MaxPixels = 16u << 20;

bool savePng(const Surface& surface, const char* path) {
    if (!path || surface.width <= 0 || surface.height <= 0) return false;
    // Three bytes per pixel, with no padding between rows.
    std::vector<uint8_t> bytes(surface.pixels.size() * 3);
    for (size_t i = 0; i < surface.pixels.size(); ++i) {
        const Color c = surface.pixels[i];
        bytes[3 * i] = redOf(c);
        bytes[3 * i + 1] = greenOf(c);
        bytes[3 * i + 2] = blueOf(c);
    }
    png_image image;
    // libpng wants the structure zeroed, with only the version set, before its first use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(surface.width);
    image.height = png_uint_32(surface.height);
    image.format = PNG_FORMAT_RGB;
    // The zero stride stands for tightly packed rows, which matches the buffer above.
    const bool ok = png_image_write_to_file(&image, path, 0, bytes.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Leaves surface untouched on failure, since the picture is decoded into a buffer of its own and
// moved over at the end.
bool loadPng(const char* path, Surface& surface) {
    if (!path) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    // Set after the header was read: it tells libpng to convert whatever the file holds to 8-bit
    // RGB.
    image.format = PNG_FORMAT_RGB;
    // Checked before the buffer is allocated, and in 64 bits so that the product cannot wrap. 4096
    // by 4096 is exactly the limit and passes.
    if (uint64_t(image.width) * image.height > MaxPixels) {
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> bytes(size_t(image.width) * image.height * 3);
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    Surface out(int(image.width), int(image.height));
    for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = rgb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    surface = std::move(out);
    return true;
}

}  // namespace plat
