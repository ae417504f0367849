// Faces from the glyphs baked into fonts.dat (format in font_baked.h).
// Plain C++ over the platform's file reading, so it builds wherever the
// program does.
#include "platform/font_baked.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/files.h"

namespace plat {

namespace {

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& data) : data_(data) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && pos_ == data_.size(); }

    const uint8_t* take(size_t n) {
        if (!ok_ || data_.size() - pos_ < n) {
            ok_ = false;
            return nullptr;
        }
        pos_ += n;
        return data_.data() + pos_ - n;
    }
    int u16() {
        const uint8_t* p = take(2);
        return p ? p[0] | p[1] << 8 : 0;
    }
    int i16() { return int16_t(uint16_t(u16())); }
    std::string str() {
        const size_t n = size_t(u16());
        const uint8_t* p = take(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }

private:
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

GlyphImage readGlyph(Reader& r) {
    GlyphImage g;
    g.left = r.i16();
    g.top = r.i16();
    g.width = std::max(0, r.i16());
    g.rows = std::max(0, r.i16());
    g.advance = std::max(0, r.i16());  // as FreeType's: never less than nothing
    const size_t bits = size_t(g.width) * size_t(g.rows);
    const uint8_t* packed = r.take((bits + 7) / 8);
    if (!packed) return {};
    g.mask.resize(bits);
    for (size_t i = 0; i < bits; ++i) g.mask[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
    return g;
}

BakedFont readFont(Reader& r) {
    BakedFont f;
    f.request.name = r.str();
    f.request.pixelHeight = r.u16();
    f.request.weight = r.u16();
    f.fromAddedFile = r.u16() != 0;
    f.file = r.str();
    FaceMetrics& m = f.metrics;
    for (int* field : {&m.em, &m.ascent, &m.descent, &m.externalLeading, &m.aveCharWidth, &m.maxCharWidth})
        *field = r.i16();
    m.ascent = std::max(0, m.ascent);
    m.descent = std::max(0, m.descent);
    for (int c = 0; c <= BakedCodes && r.ok(); ++c) {
        const bool has = r.u16() != 0;
        if (c < BakedCodes) f.has.push_back(has);
        f.glyphs.push_back(readGlyph(r));
    }
    return f;
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class BakedFace : public FontFace {
public:
    BakedFace(const BakedFont& font, std::string file) : font_(font), file_(std::move(file)) {}
    const FaceMetrics& metrics() const override { return font_.metrics; }
    const std::string& file() const override { return file_; }
    bool hasChar(uint32_t codePoint) override { return codePoint < uint32_t(BakedCodes) && font_.has[codePoint]; }
    GlyphImage render(uint32_t codePoint) override {
        return font_.glyphs[std::min(codePoint, uint32_t(BakedCodes))];
    }

private:
    const BakedFont& font_;
    std::string file_;
};

// A face from an added file serves while that file is added under the
// name asked for; any other only when nothing is.
const FaceFile* addedFileOf(const BakedFont& f, const FaceRequest& request) {
    for (const FaceFile& file : request.added)
        if (f.fromAddedFile && baseName(file.path) == f.file) return &file;
    return nullptr;
}
bool serves(const BakedFont& f, const FaceRequest& request) {
    return f.fromAddedFile ? addedFileOf(f, request) != nullptr : request.added.empty();
}

// How far a baked font is from a request: first whether it is of the face
// asked for, of another face, or of a file not added; then the pixels
// between the heights; then whether the weight differs.
using Distance = std::tuple<int, int, bool>;
constexpr Distance Exact{0, 0, false};

Distance distance(const BakedFont& f, const FaceRequest& request) {
    const int face = !serves(f, request) ? 2 : sameName(f.request.name, request.name) ? 0 : 1;
    return {face, std::abs(f.request.pixelHeight - request.pixelHeight), f.request.weight != request.weight};
}

}  // namespace

bool BakedFaces::load(const std::vector<uint8_t>& data) {
    Reader r(data);
    const uint8_t* magic = r.take(std::strlen(BakedFontMagic));
    if (!magic || std::memcmp(magic, BakedFontMagic, std::strlen(BakedFontMagic)) != 0) return false;
    for (int n = r.u16(); n > 0 && r.ok(); --n) {
        BakedFile& file = files_.emplace_back();
        file.name = r.str();
        for (int faces = r.u16(); faces > 0 && r.ok(); --faces) file.families.push_back(r.str());
    }
    for (int n = r.u16(); n > 0 && r.ok(); --n) fonts_.push_back(readFont(r));
    return r.atEnd();
}

// The exact request if it was baked, else the nearest size of the same face,
// else the nearest size of any face; the same weight breaks a tie.
std::unique_ptr<FontFace> BakedFaces::open(const FaceRequest& request) {
    const BakedFont* best = nullptr;
    for (const BakedFont& f : fonts_)
        if (!best || distance(f, request) < distance(*best, request)) best = &f;
    if (!best) return nullptr;
    if (distance(*best, request) != Exact)
        std::fprintf(stderr, "quillbex: no baked font \"%s\" %d px weight %d; drawing \"%s\" %d px weight %d\n",
                     request.name.c_str(), request.pixelHeight, request.weight, best->request.name.c_str(),
                     best->request.pixelHeight, best->request.weight);
    const FaceFile* added = addedFileOf(*best, request);
    return std::make_unique<BakedFace>(*best, added ? added->path : best->file);
}

std::vector<std::string> BakedFaces::families(const char* path) {
    for (const BakedFile& f : files_)
        if (f.name == baseName(path)) return f.families;
    return {};
}

std::unique_ptr<BakedFaces> loadBakedFaces(const std::string& path) {
    std::vector<uint8_t> data;
    auto faces = std::make_unique<BakedFaces>();
    if (readWholeFile(path.c_str(), data) && faces->load(data)) return faces;
    std::fprintf(stderr, "quillbex: %s holds no baked fonts: text stays blank\n", path.c_str());
    return std::make_unique<BakedFaces>();
}

}  // namespace plat
