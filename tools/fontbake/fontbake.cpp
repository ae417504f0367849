// Bakes every font the program asks for into one data file (the format is
// in src/platform/font_baked.h), for the builds that have no FreeType.
//
//   fontbake OUT [FONTFILE NAME]...
//
// Each FONTFILE is added under NAME first, as the program adds its own at
// start-up. The fonts are then opened the way the program opens them, its
// seven fonts and the system font, through the desktop's FreeType back
// end, and what that back end gives is written: the metrics and the glyph
// of every byte text can draw.
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "gfx/font.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/font_baked.h"
#include "platform/font_faces.h"

namespace {

class Writer {
public:
    bool ok() const { return ok_; }
    const std::vector<uint8_t>& bytes() const { return out_; }

    void raw(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    // Signed or unsigned: both fit 16 bits.
    void u16(int v) {
        ok_ = ok_ && v >= -32768 && v <= 65535;
        out_.push_back(uint8_t(v & 0xFF));
        out_.push_back(uint8_t((v >> 8) & 0xFF));
    }
    void str(const std::string& s) {
        u16(int(s.size()));
        raw(s.data(), s.size());
    }

private:
    std::vector<uint8_t> out_;
    bool ok_ = true;
};

struct AddedFile {
    std::string path, name;
};

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

void writeGlyph(Writer& w, bool has, const plat::GlyphImage& g) {
    w.u16(has);
    for (int v : {g.left, g.top, g.width, g.rows, g.advance}) w.u16(v);
    std::vector<uint8_t> packed((g.mask.size() + 7) / 8, 0);
    for (size_t i = 0; i < g.mask.size(); ++i) packed[i / 8] |= uint8_t((g.mask[i] ? 0x80 : 0) >> (i % 8));
    w.raw(packed.data(), packed.size());
}

bool writeFont(Writer& w, plat::Font* f, const std::vector<AddedFile>& added) {
    if (plat::fontHasChar(f, plat::LackedCode)) {
        std::fprintf(stderr, "fontbake: %s has a glyph for U+%04X\n", plat::fontFile(f), plat::LackedCode);
        return false;
    }
    bool fromAdded = false;
    for (const AddedFile& a : added) fromAdded = fromAdded || a.path == plat::fontFile(f);
    w.str(f->request.name);
    w.u16(f->request.pixelHeight);
    w.u16(f->request.weight);
    w.u16(fromAdded);
    w.str(fromAdded ? baseName(plat::fontFile(f)) : plat::fontFile(f));
    const plat::FaceMetrics& m = f->face->metrics();
    for (int v : {m.em, m.ascent, m.descent, m.externalLeading, m.aveCharWidth, m.maxCharWidth}) w.u16(v);
    for (uint32_t c = 0; c < uint32_t(plat::BakedCodes); ++c)
        writeGlyph(w, plat::fontHasChar(f, c), plat::fontGlyph(f, c));
    writeGlyph(w, false, plat::fontGlyph(f, plat::LackedCode));
    return true;
}

// The program's fonts, each request once.
std::vector<plat::Font*> programFonts() {
    CreateAllFonts(nullptr);
    std::vector<plat::Font*> fonts;
    for (plat::Font* f : {hfntSmall6, hfntSmall7, hfntCourierNew8, hfntCourierNew9, hfntTimesNewRoman8,
                          hfntArialBold7, hfnt6x10, plat::systemFont()}) {
        bool seen = !f;
        for (plat::Font* g : fonts)
            seen = seen || std::tie(g->request.name, g->request.pixelHeight, g->request.weight) ==
                               std::tie(f->request.name, f->request.pixelHeight, f->request.weight);
        if (!seen) fonts.push_back(f);
    }
    return fonts;
}

bool bake(Writer& w, const std::vector<AddedFile>& added) {
    w.raw(plat::BakedFontMagic, std::char_traits<char>::length(plat::BakedFontMagic));
    w.u16(int(added.size()));
    for (const AddedFile& a : added) {
        const std::vector<std::string> families = plat::faceSource().families(a.path.c_str());
        if (families.empty() || plat::addFontFile(a.path.c_str(), a.name.c_str()) == 0) {
            std::fprintf(stderr, "fontbake: no face in %s\n", a.path.c_str());
            return false;
        }
        w.str(baseName(a.path));
        w.u16(int(families.size()));
        for (const std::string& family : families) w.str(family);
    }
    const std::vector<plat::Font*> fonts = programFonts();
    w.u16(int(fonts.size()));
    bool ok = true;
    for (plat::Font* f : fonts) ok = ok && writeFont(w, f, added);
    std::printf("fontbake: %zu fonts, %zu glyphs, %zu bytes\n", fonts.size(), fonts.size() * (plat::BakedCodes + 1),
                w.bytes().size());
    DeleteAllFonts();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: fontbake OUT [FONTFILE NAME]...\n");
        return 2;
    }
    std::vector<AddedFile> added;
    for (int i = 2; i + 1 < argc; i += 2) added.push_back({argv[i], argv[i + 1]});
    Writer w;
    const bool baked = bake(w, added) && w.ok();
    plat::releaseFontLookups();
    if (!baked || !plat::writeFileReplacing(argv[1], w.bytes().data(), w.bytes().size(), 0644)) {
        std::fprintf(stderr, "fontbake: %s not written\n", argv[1]);
        return 1;
    }
    return 0;
}
