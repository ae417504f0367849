// Fonts by face name, whatever back end opens their faces, and the text
// drawing that uses them: the faces added under a name, the glyph cache,
// the metrics a face gives, text out and extents.
#include <strings.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dc_internal.h"
#include "platform/files.h"
#include "platform/font_baked.h"
#include "platform/font_faces.h"

namespace plat {

namespace {

// One name for one face of an added file. The same face may stand here twice, under its own family
// name and under the name the caller gave.
struct Registered {
    std::string name;
    FaceFile file;
};

std::vector<Registered> registry;
Font* theSystemFont = nullptr;
FaceSource* chosenSource = nullptr;

// The baked faces are read on the first call and kept until the program ends. The dereference
// holds because loadBakedFaces gives an empty source, not null, when the file can't be read.
FaceSource& programFaces() {
#if QBX_BAKED_FONTS
    static const std::unique_ptr<FaceSource> baked = loadBakedFaces(dataPath(BakedFontFile));
    return *baked;
#else
    return freetypeFaces();
#endif
}

// Names match without regard to case, and the faces come out in the order they were added.
std::vector<FaceFile> addedUnder(const std::string& name) {
    std::vector<FaceFile> out;
    for (const Registered& r : registry)
        if (strcasecmp(r.name.c_str(), name.c_str()) == 0) out.push_back(r.file);
    return out;
}

void measure(Font* f) {
    const FaceMetrics& m = f->face->metrics();
    TextMetrics& tm = f->metrics;
    tm.ascent = m.ascent;
    tm.descent = m.descent;
    tm.height = tm.ascent + tm.descent;
    // The part of the cell above the em: ascent 12 and descent 3 with em 13 give height 15 and
    // leading 2. A cell smaller than its em gives 0.
    tm.internalLeading = std::max(tm.height - m.em, 0);
    tm.externalLeading = m.externalLeading;
    tm.aveCharWidth = m.aveCharWidth;
    tm.maxCharWidth = m.maxCharWidth;
}

// Leaves the object count alone, so that createFont can count its fonts while the system font
// stays uncounted.
Font* openFont(const char* face, int pixelHeight, int weight) {
    if (pixelHeight <= 0) return nullptr;
    Font* f = new Font;
    f->request = {face ? face : "", pixelHeight, weight, {}};
    // A copy taken now: adding or removing files later doesn't change a font already open.
    f->request.added = addedUnder(f->request.name);
    f->face = faceSource().open(f->request);
    if (!f->face) {
        delete f;
        return nullptr;
    }
    measure(f);
    return f;
}

}  // namespace

// The source is not owned and must outlive its use here. The system font is dropped because its
// face came from the previous source; systemFont opens it again on demand.
void useFaceSource(FaceSource* source) {
    chosenSource = source;
    delete std::exchange(theSystemFont, nullptr);
}

FaceSource& faceSource() { return chosenSource ? *chosenSource : programFaces(); }

// Codes 0 to 255 sit in the array, others in the map: 65 is glyphs[65], 0x20AC goes to wideGlyphs.
// The reference stays good until the font is deleted, since later insertions into the map don't
// move its elements.
const GlyphImage& fontGlyph(Font* f, uint32_t c) {
    if (c >= f->glyphs.size()) {
        auto [at, added] = f->wideGlyphs.try_emplace(c);
        if (added) at->second = f->face->render(c);
        return at->second;
    }
    std::optional<GlyphImage>& g = f->glyphs[c];
    if (!g) g = f->face->render(c);
    return *g;
}

Font* createFont(const char* face, int pixelHeight, int weight) {
    Font* f = openFont(face, pixelHeight, weight);
    if (f) countObject(ObjectKind::Font, 1);
    return f;
}

void deleteFont(Font* font) {
    // The system font is shared and was never counted, so deleting it here would leave a dangling
    // pointer and a wrong count.
    if (!font || font == theSystemFont) return;
    countObject(ObjectKind::Font, -1);
    delete font;
}

const char* fontFace(const Font* font) { return font ? font->request.name.c_str() : ""; }
const char* fontFile(const Font* font) { return font ? font->face->file().c_str() : ""; }

int addFontFile(const char* path, const char* faceName) {
    if (!path) return 0;
    // Adding a file again replaces its entries instead of doubling them.
    removeFontFile(path);
    const std::vector<std::string> families = faceSource().families(path);
    for (int i = 0; i < int(families.size()); ++i) {
        // A file of two named faces added with a faceName makes four entries, yet the result is 2.
        if (!families[size_t(i)].empty()) registry.push_back({families[size_t(i)], {path, i}});
        if (faceName) registry.push_back({faceName, {path, i}});
    }
    return int(families.size());
}

bool removeFontFile(const char* path) {
    if (!path) return false;
    // Paths are compared as exact text, so a file must be removed by the same spelling it was
    // added with.
    return std::erase_if(registry, [path](const Registered& r) { return r.file.path == path; }) > 0;
}

// Proportional bold sans whose cell is 16 pixels high and whose average
// character is about 8 wide, the measure dialogs are laid out in.
Font* systemFont() {
    // If opening fails the pointer stays null, and the next call tries again.
    if (!theSystemFont) theSystemFont = openFont("System", 13, WeightBold);
    return theSystemFont;
}

Size textExtent(Dc* dc, const char* text, int count) {
    if (!dc || !dc->font) return {};
    int width = 0;
    // The cast keeps bytes from 0x80 up in 128..255; a negative char would otherwise turn into a
    // huge code point.
    for (int i = 0; text && i < count; ++i) width += fontGlyph(dc->font, uint8_t(text[i])).advance;
    return {width, dc->font->metrics.height};
}

namespace {

void fillTextBackground(Dc* dc, int x, int y, int width) {
    if (dc->bkMode != BkMode::Opaque) return;
    const Brush bk{false, dc->bk};
    fillRect(dc, {x, y, x + width, y + dc->font->metrics.height}, &bk);
}

// Returns the pen position after the glyph.
int plotGlyph(Dc* dc, int x, int y, const GlyphImage& g) {
    // y is the top of the cell. With y 10, ascent 12 and a glyph top of 9, the baseline is 22 and
    // the mask starts at row 13.
    const int baseline = y + dc->font->metrics.ascent;
    // A glyph without ink, such as a space, draws nothing but still moves the pen.
    if (!g.mask.empty()) plotMask(dc, x + g.left, baseline - g.top, g.mask.data(), g.width, g.rows, dc->text);
    return x + g.advance;
}

}  // namespace

void textOut(Dc* dc, int x, int y, const char* text, int count) {
    if (!dc || !dc->font || !text || count <= 0) return;
    // The whole run's background goes down before any glyph; filling glyph by glyph could wipe ink
    // that reaches into the next cell.
    fillTextBackground(dc, x, y, textExtent(dc, text, count).cx);
    for (int i = 0; i < count; ++i) x = plotGlyph(dc, x, y, fontGlyph(dc->font, uint8_t(text[i])));
}

bool fontHasChar(Font* font, uint32_t codePoint) { return font && font->face->hasChar(codePoint); }

void textOutChar(Dc* dc, int x, int y, uint32_t codePoint) {
    if (!dc || !dc->font) return;
    const GlyphImage& g = fontGlyph(dc->font, codePoint);
    fillTextBackground(dc, x, y, g.advance);
    plotGlyph(dc, x, y, g);
}

TextMetrics textMetrics(Dc* dc) { return dc && dc->font ? dc->font->metrics : TextMetrics{}; }

void releaseFontLookups() { faceSource().release(); }

}  // namespace plat
