// Picture libraries (the ship library among them) are data files beside the
// program that anyone can replace: loading one either fails or gives
// pictures whose bitmaps have the size their lines declare.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"

#include "platform/draw.h"
#include "platform/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFileWith(data, size);
    plat::Module* lib = plat::loadLibrary(path.c_str());
    if (!lib) return 0;
    // The seeds name their pictures like the ship library does.
    for (const char* name : {"SHIP000", "SHIP001", "SHIP479", "a"}) {
        plat::Bitmap* bm = plat::loadBitmap(lib, name);
        if (!bm) continue;
        const plat::Size s = plat::bitmapSize(bm);
        if (!bm->mono || s.cx <= 0 || s.cy <= 0 || bm->surface.pixels.size() != size_t(s.cx) * size_t(s.cy))
            std::abort();
        plat::deleteBitmap(bm);
    }
    plat::freeLibrary(lib);
    return 0;
}
