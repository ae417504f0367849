// The seam between the fonts the platform hands out and the back end that
// opens their faces and renders their glyphs: FreeType over the installed
// font files on the desktop, glyphs baked at build time where FreeType has
// no build. Both give the same glyphs and metrics, so text draws the same.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw.h"
#include "platform/font.h"

namespace plat {

struct FaceFile {
    std::string path;
    int index = 0;
};

struct FaceRequest {
    std::string name;
    int pixelHeight = 0;
    int weight = WeightNormal;
    std::vector<FaceFile> added;  // the faces added with addFontFile under this name
};

// What the face says about itself at the size opened; the text metrics
// follow from it.
struct FaceMetrics {
    int em = 0;  // the height without internal leading
    int ascent = 0, descent = 0;
    int externalLeading = 0;
    int aveCharWidth = 0, maxCharWidth = 0;
    bool operator==(const FaceMetrics&) const = default;
};

struct GlyphImage {
    int left = 0, top = 0;  // bitmap origin relative to the pen position on the baseline
    int width = 0, rows = 0;
    int advance = 0;
    std::vector<uint8_t> mask;  // width * rows, 1 where the glyph has ink
    bool operator==(const GlyphImage&) const = default;
};

class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const FaceMetrics& metrics() const = 0;
    virtual const std::string& file() const = 0;
    virtual bool hasChar(uint32_t codePoint) = 0;
    // A code point the face lacks gives its default glyph.
    virtual GlyphImage render(uint32_t codePoint) = 0;
};

class FaceSource {
public:
    virtual ~FaceSource() = default;
    // Null when no face at all can be had.
    virtual std::unique_ptr<FontFace> open(const FaceRequest& request) = 0;
    // The family name of each face in a font file (empty for a face without
    // one); no entry when the file holds no face.
    virtual std::vector<std::string> families(const char* path) = 0;
    // Gives back what looking faces up took.
    virtual void release() {}
};

// The FreeType back end; only where FreeType is built. The baked one is
// declared in font_baked.h.
FaceSource& freetypeFaces();

// Where faces come from from now on (null: the program's own back end).
// Fonts opened before must be deleted first; the system font opens anew.
void useFaceSource(FaceSource* source);
FaceSource& faceSource();

struct Font {
    FaceRequest request;
    std::unique_ptr<FontFace> face;
    TextMetrics metrics;
    std::array<std::optional<GlyphImage>, 256> glyphs;
    std::unordered_map<uint32_t, GlyphImage> wideGlyphs;  // code points above 255, as text asks for them
};

// The glyph as text draws it, rendered on first use.
const GlyphImage& fontGlyph(Font* font, uint32_t codePoint);

}  // namespace plat
