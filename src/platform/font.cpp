// Fonts by face name through FreeType, rendered 1-bit, and the text drawing
// that uses them. Face names resolve in this order: faces added with
// addFontFile, the built-in table of Debian font files, then fontconfig's
// generic family. Bitmap faces only come in their own sizes, so the strike
// nearest the requested em height is taken.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dc_internal.h"
#include "platform/files.h"

namespace plat {

namespace {

struct Glyph {
    bool loaded = false;
    int left = 0, top = 0;  // bitmap origin relative to the pen position on the baseline
    int width = 0, rows = 0;
    int advance = 0;
    std::vector<uint8_t> mask;  // width * rows, 1 where the glyph has ink
};

struct FaceFile {
    std::string path;
    int index = 0;
};

struct Registered {
    std::string name;
    FaceFile file;
};

std::vector<Registered> registry;
Font* theSystemFont = nullptr;

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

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

std::vector<FaceFile> candidates(const char* face, int pixelHeight, bool bold) {
    std::vector<FaceFile> out;
    for (const Registered& r : registry)
        if (sameName(r.name, face)) out.push_back(r.file);
    if (!out.empty()) return out;
    for (const BuiltinFace& b : builtinFaces) {
        if (strcasecmp(b.name, face) != 0) continue;
        FaceFile f;
        if (b.family && fcFind(b.family, pixelHeight, bold, true, f)) out.push_back(f);
        for (const char* path : b.files)
            if (path && fileExists(path)) out.push_back({path, 0});
    }
    if (!out.empty()) return out;
    const bool fixed = strcasestr(face, "mono") || strcasestr(face, "courier") || strcasestr(face, "fixed");
    FaceFile f;
    if (fcFind(fixed ? "monospace" : "sans-serif", pixelHeight, bold, false, f)) out.push_back(f);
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

}  // namespace

struct Font {
    std::string face, file;
    FT_Face ft = nullptr;
    int em = 0;
    int strike = -1;  // bitmap faces: the size chosen
    TextMetrics metrics;
    std::array<Glyph, 256> glyphs;
    std::unordered_map<uint32_t, Glyph> wideGlyphs;  // code points above 255, as text asks for them
};

namespace {

const Glyph& glyph(Font* f, uint32_t c) {
    Glyph& g = c < f->glyphs.size() ? f->glyphs[c] : f->wideGlyphs[c];
    if (g.loaded) return g;
    g.loaded = true;
    FT_GlyphSlot slot = f->ft->glyph;
    if (FT_Load_Glyph(f->ft, FT_Get_Char_Index(f->ft, c), FT_LOAD_TARGET_MONO) != 0) return g;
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
            const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
            g.mask[size_t(y) * size_t(g.width) + size_t(x)] = ink;
        }
    }
    return g;
}

// External leading: what the face asks for between lines beyond its cell.
int externalLeading(FT_Face ft) {
    if (FT_IS_SCALABLE(ft)) {
        const FT_Long gap = ft->height - (ft->ascender - ft->descender);
        return gap > 0 ? pixels(FT_MulFix(gap, ft->size->metrics.y_scale)) : 0;
    }
    FT_WinFNT_HeaderRec header;
    return FT_Get_WinFNT_Header(ft, &header) == 0 ? header.external_leading : 0;
}

void measure(Font* f) {
    const FT_Size_Metrics& m = f->ft->size->metrics;
    TextMetrics& tm = f->metrics;
    // A damaged file may give either the wrong sign: a line is never less than nothing.
    tm.ascent = std::max(0, pixels(m.ascender));
    tm.descent = std::max(0, pixels(-m.descender));
    tm.height = tm.ascent + tm.descent;
    tm.internalLeading = std::max(tm.height - f->em, 0);
    tm.externalLeading = externalLeading(f->ft);
    // Raster faces state their average width; outline faces use their 'x'.
    tm.aveCharWidth = f->strike >= 0 ? f->ft->available_sizes[f->strike].width : glyph(f, 'x').advance;
    tm.maxCharWidth = pixels(m.max_advance);
}

void freeFont(Font* f) {
    if (!f) return;
    if (f->ft) FT_Done_Face(f->ft);
    delete f;
}

// Opens the candidate nearest the requested size, sized to it.
bool openBest(Font* f, const std::vector<FaceFile>& files, int pixelHeight) {
    int bestDistance = -1;
    for (const FaceFile& file : files) {
        FT_Face ft = nullptr;
        if (FT_New_Face(library(), file.path.c_str(), file.index, &ft) != 0) continue;
        int strike = 0;
        const int d = strikeDistance(ft, pixelHeight, strike);
        if (d >= 0 && (bestDistance < 0 || d < bestDistance)) {
            if (f->ft) FT_Done_Face(f->ft);
            f->ft = ft;
            f->file = file.path;
            bestDistance = d;
            f->strike = FT_IS_SCALABLE(ft) ? -1 : strike;
        } else {
            FT_Done_Face(ft);
        }
    }
    if (!f->ft) return false;
    if (FT_IS_SCALABLE(f->ft)) {
        f->em = pixelHeight;
        if (FT_Set_Pixel_Sizes(f->ft, 0, FT_UInt(pixelHeight)) != 0) return false;
    } else {
        f->em = int((f->ft->available_sizes[f->strike].y_ppem + 32) >> 6);
        if (FT_Select_Size(f->ft, f->strike) != 0) return false;
    }
    selectCharmap(f->ft);
    return true;
}

Font* openFont(const char* face, int pixelHeight, int weight) {
    if (!library() || pixelHeight <= 0) return nullptr;
    const char* name = face ? face : "";
    Font* f = new Font;
    f->face = name;
    if (!openBest(f, candidates(name, pixelHeight, weight >= WeightBold), pixelHeight)) {
        freeFont(f);
        return nullptr;
    }
    measure(f);
    return f;
}

}  // namespace

Font* createFont(const char* face, int pixelHeight, int weight) {
    Font* f = openFont(face, pixelHeight, weight);
    if (f) countObject(ObjectKind::Font, 1);
    return f;
}

void deleteFont(Font* font) {
    if (!font || font == theSystemFont) return;
    countObject(ObjectKind::Font, -1);
    freeFont(font);
}

const char* fontFace(const Font* font) { return font ? font->face.c_str() : ""; }
const char* fontFile(const Font* font) { return font ? font->file.c_str() : ""; }

int addFontFile(const char* path, const char* faceName) {
    if (!path || !library()) return 0;
    removeFontFile(path);
    int added = 0;
    for (int i = 0, count = 1; i < count; ++i) {
        FT_Face ft = nullptr;
        if (FT_New_Face(library(), path, i, &ft) != 0) break;
        count = int(ft->num_faces);
        if (ft->family_name) registry.push_back({ft->family_name, {path, i}});
        if (faceName) registry.push_back({faceName, {path, i}});
        FT_Done_Face(ft);
        ++added;
    }
    return added;
}

bool removeFontFile(const char* path) {
    if (!path) return false;
    return std::erase_if(registry, [path](const Registered& r) { return r.file.path == path; }) > 0;
}

// Proportional bold sans whose cell is 16 pixels high and whose average
// character is about 8 wide, the measure dialogs are laid out in.
Font* systemFont() {
    if (!theSystemFont) theSystemFont = openFont("System", 13, WeightBold);
    return theSystemFont;
}

Size textExtent(Dc* dc, const char* text, int count) {
    if (!dc || !dc->font) return {};
    int width = 0;
    for (int i = 0; text && i < count; ++i) width += glyph(dc->font, uint8_t(text[i])).advance;
    return {width, dc->font->metrics.height};
}

namespace {

void fillTextBackground(Dc* dc, int x, int y, int width) {
    if (dc->bkMode != BkMode::Opaque) return;
    const Brush bk{false, dc->bk};
    fillRect(dc, {x, y, x + width, y + dc->font->metrics.height}, &bk);
}

// Returns the pen position after the glyph.
int plotGlyph(Dc* dc, int x, int y, const Glyph& g) {
    const int baseline = y + dc->font->metrics.ascent;
    if (!g.mask.empty()) plotMask(dc, x + g.left, baseline - g.top, g.mask.data(), g.width, g.rows, dc->text);
    return x + g.advance;
}

}  // namespace

void textOut(Dc* dc, int x, int y, const char* text, int count) {
    if (!dc || !dc->font || !text || count <= 0) return;
    fillTextBackground(dc, x, y, textExtent(dc, text, count).cx);
    for (int i = 0; i < count; ++i) x = plotGlyph(dc, x, y, glyph(dc->font, uint8_t(text[i])));
}

bool fontHasChar(Font* font, uint32_t codePoint) {
    return font && FT_Get_Char_Index(font->ft, codePoint) != 0;
}

void textOutChar(Dc* dc, int x, int y, uint32_t codePoint) {
    if (!dc || !dc->font) return;
    const Glyph& g = glyph(dc->font, codePoint);
    fillTextBackground(dc, x, y, g.advance);
    plotGlyph(dc, x, y, g);
}

TextMetrics textMetrics(Dc* dc) { return dc && dc->font ? dc->font->metrics : TextMetrics{}; }

void releaseFontLookups() {
    if (fontconfigStarted) FcFini();
    fontconfigStarted = false;
}

}  // namespace plat
