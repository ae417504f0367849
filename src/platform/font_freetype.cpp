// Faces through FreeType, rendered 1-bit. A request is served by the faces
// added under its name, else by the built-in table of Debian font files,
// else by fontconfig's generic family. Bitmap faces only come in their own
// sizes, so the strike nearest the requested em height is taken.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/font_faces.h"

namespace plat {

namespace {

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

bool fontconfigStarted = false;

FcPattern* fcMatch(const char* pattern, int pixelHeight, bool bold) {
    if (!FcInit()) return nullptr;
    fontconfigStarted = true;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return nullptr;
    FcPatternAddDouble(pat, FC_PIXEL_SIZE, pixelHeight);
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    return match;
}

// The file fontconfig offers for a family; with exactFamily only when it
// really is that family and not a substitute.
bool fcFind(const char* family, int pixelHeight, bool bold, bool exactFamily, FaceFile& out) {
    FcPattern* match = fcMatch(family, pixelHeight, bold);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* found = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (ok && exactFamily)
        ok = FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
             strcasecmp(reinterpret_cast<const char*>(found), family) == 0;
    if (ok) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        out = {reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return ok;
}

// Scalable faces come through fontconfig; the bitmap faces are opened from
// where their Debian packages put them, because fontconfig hides them.
struct BuiltinFace {
    const char* name;
    const char* family;                // fontconfig family, or null
    std::array<const char*, 2> files;  // bitmap font files, or null
};
constexpr BuiltinFace builtinFaces[] = {
    {"Courier New", "Liberation Mono", {}},
    {"Arial", "Liberation Sans", {}},
    {"Times New Roman", "Liberation Serif", {}},
    {"System", "Liberation Sans", {}},
    {"Small Fonts", nullptr, {"/usr/share/wine/fonts/smalle.fon", "/usr/share/fonts/X11/75dpi/helvR08-ISO8859-1.pcf.gz"}},
};

std::vector<FaceFile> candidates(const FaceRequest& request) {
    if (!request.added.empty()) return request.added;
    const char* face = request.name.c_str();
    const bool bold = request.weight >= WeightBold;
    std::vector<FaceFile> out;
    for (const BuiltinFace& b : builtinFaces) {
        if (strcasecmp(b.name, face) != 0) continue;
        FaceFile f;
        if (b.family && fcFind(b.family, request.pixelHeight, bold, true, f)) out.push_back(f);
        for (const char* path : b.files)
            if (path && fileExists(path)) out.push_back({path, 0});
    }
    if (!out.empty()) return out;
    const bool fixed = strcasestr(face, "mono") || strcasestr(face, "courier") || strcasestr(face, "fixed");
    FaceFile f;
    if (fcFind(fixed ? "monospace" : "sans-serif", request.pixelHeight, bold, false, f)) out.push_back(f);
    return out;
}

// How far a face's nearest size is from the request; -1 when it has no size at all.
int strikeDistance(FT_Face ft, int pixelHeight, int& strike) {
    if (FT_IS_SCALABLE(ft)) return 0;
    int best = -1;
    for (int i = 0; i < ft->num_fixed_sizes; ++i) {
        const int d = std::abs(int((ft->available_sizes[i].y_ppem + 32) >> 6) - pixelHeight);
        if (best < 0 || d < best) {
            best = d;
            strike = i;
        }
    }
    return best;
}

void selectCharmap(FT_Face ft) {
    if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0 && ft->num_charmaps > 0)
        FT_Set_Charmap(ft, ft->charmaps[0]);
}

int pixels(FT_Pos v) { return int((v + 32) >> 6); }

// External leading: what the face asks for between lines beyond its cell.
int externalLeading(FT_Face ft) {
    if (FT_IS_SCALABLE(ft)) {
        const FT_Long gap = ft->height - (ft->ascender - ft->descender);
        return gap > 0 ? pixels(FT_MulFix(gap, ft->size->metrics.y_scale)) : 0;
    }
    FT_WinFNT_HeaderRec header;
    return FT_Get_WinFNT_Header(ft, &header) == 0 ? header.external_leading : 0;
}

class FreetypeFace : public FontFace {
public:
    FreetypeFace(FT_Face ft, std::string file, int strike) : ft_(ft), file_(std::move(file)), strike_(strike) {}
    ~FreetypeFace() override { FT_Done_Face(ft_); }
    FreetypeFace(const FreetypeFace&) = delete;
    FreetypeFace& operator=(const FreetypeFace&) = delete;

    // Sizes the face to the request and reads its metrics.
    bool prepare(int pixelHeight) {
        if (FT_IS_SCALABLE(ft_)) {
            metrics_.em = pixelHeight;
            if (FT_Set_Pixel_Sizes(ft_, 0, FT_UInt(pixelHeight)) != 0) return false;
        } else {
            metrics_.em = int((ft_->available_sizes[strike_].y_ppem + 32) >> 6);
            if (FT_Select_Size(ft_, strike_) != 0) return false;
        }
        selectCharmap(ft_);
        measure();
        return true;
    }

    const FaceMetrics& metrics() const override { return metrics_; }
    const std::string& file() const override { return file_; }
    bool hasChar(uint32_t codePoint) override { return FT_Get_Char_Index(ft_, codePoint) != 0; }

    GlyphImage render(uint32_t codePoint) override {
        GlyphImage g;
        FT_GlyphSlot slot = ft_->glyph;
        if (FT_Load_Glyph(ft_, FT_Get_Char_Index(ft_, codePoint), FT_LOAD_TARGET_MONO) != 0) return g;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
        const FT_Bitmap& bm = slot->bitmap;
        g.advance = std::max(0, pixels(slot->advance.x));  // a damaged file may say less than nothing
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(bm.width);
        g.rows = int(bm.rows);
        g.mask.assign(size_t(g.width) * size_t(g.rows), 0);
        const int pitch = std::abs(bm.pitch);
        for (int y = 0; y < g.rows; ++y) {
            const uint8_t* row = bm.buffer + size_t(bm.pitch >= 0 ? y : g.rows - 1 - y) * size_t(pitch);
            for (int x = 0; x < g.width; ++x) {
                const bool ink =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
                g.mask[size_t(y) * size_t(g.width) + size_t(x)] = ink;
            }
        }
        return g;
    }

private:
    void measure() {
        const FT_Size_Metrics& m = ft_->size->metrics;
        // A damaged file may give either the wrong sign: a line is never less than nothing.
        metrics_.ascent = std::max(0, pixels(m.ascender));
        metrics_.descent = std::max(0, pixels(-m.descender));
        metrics_.externalLeading = externalLeading(ft_);
        // Raster faces state their average width; outline faces use their 'x'.
        metrics_.aveCharWidth = FT_IS_SCALABLE(ft_) ? render('x').advance : ft_->available_sizes[strike_].width;
        metrics_.maxCharWidth = pixels(m.max_advance);
    }

    FT_Face ft_;
    std::string file_;
    int strike_;  // bitmap faces: the size chosen
    FaceMetrics metrics_;
};

class FreetypeFaces : public FaceSource {
public:
    // Opens the candidate nearest the requested size, sized to it.
    std::unique_ptr<FontFace> open(const FaceRequest& request) override {
        if (!library()) return nullptr;
        std::unique_ptr<FreetypeFace> best;
        int bestDistance = -1;
        for (const FaceFile& file : candidates(request)) {
            FT_Face ft = nullptr;
            if (FT_New_Face(library(), file.path.c_str(), file.index, &ft) != 0) continue;
            int strike = 0;
            const int d = strikeDistance(ft, request.pixelHeight, strike);
            if (d >= 0 && (bestDistance < 0 || d < bestDistance)) {
                best = std::make_unique<FreetypeFace>(ft, file.path, FT_IS_SCALABLE(ft) ? -1 : strike);
                bestDistance = d;
            } else {
                FT_Done_Face(ft);
            }
        }
        if (!best || !best->prepare(request.pixelHeight)) return nullptr;
        return best;
    }

    std::vector<std::string> families(const char* path) override {
        std::vector<std::string> out;
        for (int i = 0, count = 1; library() && i < count; ++i) {
            FT_Face ft = nullptr;
            if (FT_New_Face(library(), path, i, &ft) != 0) break;
            count = int(ft->num_faces);
            out.push_back(ft->family_name ? ft->family_name : "");
            FT_Done_Face(ft);
        }
        return out;
    }

    void release() override {
        if (fontconfigStarted) FcFini();
        fontconfigStarted = false;
    }
};

}  // namespace

FaceSource& freetypeFaces() {
    static FreetypeFaces faces;
    return faces;
}

}  // namespace plat
