// The baked font file lies beside the program, where anyone can replace it:
// loading one either fails or gives fonts whose glyphs hold as many pixels
// as their sizes say.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/font_baked.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::BakedFaces faces;
    if (!faces.load(std::vector<uint8_t>(data, data + size))) return 0;
    for (const plat::BakedFont& f : faces.fonts()) {
        plat::FaceRequest request = f.request;
        if (f.fromAddedFile) request.added.push_back({f.file, 0});
        std::unique_ptr<plat::FontFace> face = faces.open(request);
        if (!face) std::abort();
        for (uint32_t c : {0u, 65u, 255u, plat::LackedCode}) {
            const plat::GlyphImage g = face->render(c);
            face->hasChar(c);
            if (g.width < 0 || g.rows < 0 || g.mask.size() != size_t(g.width) * size_t(g.rows)) std::abort();
        }
    }
    return 0;
}
