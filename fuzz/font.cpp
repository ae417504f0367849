// Font files the program adds itself ("6x10.FON" lies beside it): whatever
// the file holds, adding it, opening its face and drawing every character
// stays inside the bitmap drawn on, and removing it forgets the face.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"

#include "platform/draw.h"
#include "platform/font.h"

namespace {

const char* const Face = "Fuzz Face";

void DrawEveryCharacter(plat::Font* font) {
    plat::Dc* dc = plat::createMemoryDc(nullptr);
    plat::Bitmap* bm = plat::createCompatibleBitmap(nullptr, 96, 40);
    plat::Bitmap* old = plat::selectBitmap(dc, bm);
    plat::selectFont(dc, font);
    char all[256];
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    const plat::Size extent = plat::textExtent(dc, all, 256);
    if (extent.cx < 0 || extent.cy < 0) std::abort();
    for (int x = -8; x < 96; x += 13) plat::textOut(dc, x, x / 4 - 4, all + (x & 0xF0), 16);
    plat::selectBitmap(dc, old);
    plat::deleteBitmap(bm);
    plat::deleteDc(dc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFileWith(data, size);
    if (plat::addFontFile(path.c_str(), Face) == 0) return 0;
    plat::Font* font = plat::createFont(Face, 10);
    // A face that cannot be opened at this size is looked up elsewhere.
    if (font && path == plat::fontFile(font)) DrawEveryCharacter(font);
    plat::deleteFont(font);
    if (!plat::removeFontFile(path.c_str()) || plat::removeFontFile(path.c_str())) std::abort();
    return 0;
}
