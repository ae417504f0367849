// Named resources of the program and picture libraries read from data files.
//
// A library file is plain text: XBM pictures one after another, each made of
//   #define NAME_width W
//   #define NAME_height H
//   static unsigned char NAME_bits[] = { 0x.., ... };
// (optional NAME_x_hot / NAME_y_hot lines are allowed and ignored). The
// whole file must parse, and every picture's byte count must be exactly
// ((W + 7) / 8) * H, or the library is refused.
#include "platform/resource.h"

#include <strings.h>

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw.h"
#include "platform/files.h"

namespace plat {

namespace {

// Keeps the program's named resources in maps that ignore letter case, and reads further pictures
// from XBM text files into modules of their own. The register functions store the pointers they
// are given rather than copies, so that data must outlive its use; registering a name again
// replaces the earlier entry. The find functions look names up and give null for unknown ones.
// loadLibrary runs a small lexer over a whole file, picture by picture, and yields a module that
// loadBitmap can search just like the program's own.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
template <typename T>
using Registry = std::map<std::string, T, NoCase>;

}  // namespace

struct Module {
    Registry<PictureDef> pictures;
    // PictureDef::bits points into the inner vectors. Growing the outer vector moves them but
    // keeps their heap buffers, so those pointers stay valid for as long as the module lives.
    std::vector<std::vector<uint8_t>> storage;  // a library owns its pictures' bits
};

namespace {

struct AccelTable {
    const AccelDef* table;
    int count;
};

Module program;
Registry<CursorDef> cursors;
Registry<PictureDef> icons;
Registry<const MenuItemDef*> menus;
Registry<AccelTable> accels;
Registry<const DialogTemplate*> dialogs;

template <typename T>
const T* find(const Registry<T>& reg, const char* name) {
    // Must come before the lookup, which makes a std::string of the name. The result points into
    // the map, whose entries keep their address as others are added.
    if (!name) return nullptr;
    auto it = reg.find(name);
    return it == reg.end() ? nullptr : &it->second;
}

// --- XBM library parsing ------------------------------------------------------

// Pictures larger than this are refused; a ship picture is a few dozen pixels.
constexpr long MaxSide = 4096;

// Reads tokens from left to right, skipping white space and block comments before each. It views
// the text without owning it, and p_ stays at or below the text's size, which substr requires.
class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}
    void skipSpace() {
        for (;;) {
            while (p_ < s_.size() && std::isspace(uint8_t(s_[p_]))) ++p_;
            if (s_.substr(p_, 2) != "/*") return;
            size_t end = s_.find("*/", p_ + 2);
            // An unclosed comment swallows the rest of the text.
            p_ = end == std::string_view::npos ? s_.size() : end + 2;
        }
    }
    bool atEnd() {
        skipSpace();
        return p_ >= s_.size();
    }
    // Consumes the word on a match and otherwise skips at most the space before it, so callers can
    // try optional words one after another.
    bool literal(std::string_view word) {
        skipSpace();
        if (s_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    bool identifier(std::string& out) {
        skipSpace();
        size_t b = p_;
        while (p_ < s_.size() && (std::isalnum(uint8_t(s_[p_])) || s_[p_] == '_')) ++p_;
        out.assign(s_.substr(b, p_ - b));
        // The characters are consumed even on failure; callers give up on the file then, so
        // nothing is put back.
        return !out.empty() && !std::isdigit(uint8_t(out[0]));
    }
    // A decimal or 0x-hexadecimal number no larger than max.
    bool number(long max, long& out) {
        skipSpace();
        int base = 10;
        if (s_.substr(p_, 2) == "0x" || s_.substr(p_, 2) == "0X") {
            base = 16;
            p_ += 2;
        }
        size_t b = p_;
        out = 0;
        // Hexadecimal digits are scanned in both bases, so 12a is refused as a decimal instead of
        // being read as 12. A leading 0 alone does not mean octal: 010 is ten.
        while (p_ < s_.size() && std::isxdigit(uint8_t(s_[p_]))) {
            int d = std::isdigit(uint8_t(s_[p_])) ? s_[p_] - '0' : (std::tolower(uint8_t(s_[p_])) - 'a' + 10);
            if (d >= base) return false;
            out = out * base + d;
            // Checked after each digit, which keeps out small enough that the next step cannot
            // overflow. For 0x1F it goes 1, then 1 * 16 + 15 = 31.
            if (out > max) return false;
            ++p_;
        }
        // False when no digit followed, as after a bare 0x.
        return p_ > b;
    }

private:
    std::string_view s_;
    size_t p_ = 0;
};

bool endsWith(const std::string& s, std::string_view suffix) {
    // Strictly longer, so a name that is nothing but the suffix is refused and the stem is not
    // empty.
    return s.size() > suffix.size() && std::string_view(s).substr(s.size() - suffix.size()) == suffix;
}

// One "#define NAME_suffix VALUE" line; the name without the suffix goes to stem.
bool define(Lexer& lx, std::string_view suffix, std::string& stem, long& value) {
    std::string name;
    if (!lx.literal("#define") || !lx.identifier(name) || !endsWith(name, suffix)) return false;
    stem = name.substr(0, name.size() - suffix.size());
    return lx.number(MaxSide, value) && value > 0;
}

// The value must be a valid number up to MaxSide, but is then dropped.
bool hotSpot(Lexer& lx, const std::string& stem, std::string_view axis) {
    std::string name;
    long v;
    return lx.literal("#define") && lx.identifier(name) && name == stem + std::string(axis) && lx.number(MaxSide, v);
}

// "static [const] [unsigned] char NAME_bits[] = { b, b, ... };" with exactly count bytes.
bool bitsArray(Lexer& lx, const std::string& stem, size_t count, std::vector<uint8_t>& bits) {
    std::string name;
    if (!lx.literal("static")) return false;
    lx.literal("const");
    lx.literal("unsigned");
    if (!lx.literal("char") || !lx.identifier(name) || name != stem + "_bits") return false;
    if (!lx.literal("[") || !lx.literal("]") || !lx.literal("=") || !lx.literal("{")) return false;
    bits.clear();
    bits.reserve(count);
    while (!lx.literal("}")) {
        long b;
        // The count is tested before the number is read, so an overlong array is refused at its
        // first surplus byte.
        if (bits.size() >= count || !lx.number(255, b)) return false;
        bits.push_back(uint8_t(b));
        // A comma may be followed by the closing brace, as the loop condition tests for it;
        // without a comma the brace must come next.
        if (!lx.literal(",")) {
            if (!lx.literal("}")) return false;
            break;
        }
    }
    return bits.size() == count && lx.literal(";");
}

bool picture(Lexer& lx, Module& lib) {
    std::string stem, other;
    long w, h;
    if (!define(lx, "_width", stem, w) || !define(lx, "_height", other, h) || other != stem) return false;
    // Optional hot spot lines come in pairs before the bits.
    Lexer peek = lx;
    // Tried on a copy of the lexer: if there is no hot spot, lx still stands before the bits. Once
    // the first line matches, the second is required.
    if (hotSpot(peek, stem, "_x_hot")) {
        if (!hotSpot(peek, stem, "_y_hot")) return false;
        lx = peek;
    }
    std::vector<uint8_t> bits;
    // Rows are padded to whole bytes: 12 by 3 pixels need (12 + 7) / 8 = 2 bytes a row, 6 in all.
    if (!bitsArray(lx, stem, size_t((w + 7) / 8) * size_t(h), bits)) return false;
    lib.storage.push_back(std::move(bits));
    // A repeated name replaces the earlier picture, whose bits stay in storage until the module is
    // freed.
    lib.pictures[stem] = PictureDef{int(w), int(h), lib.storage.back().data()};
    return true;
}

}  // namespace

void registerBitmap(const char* name, int width, int height, const uint8_t* bits) {
    if (name && bits && width > 0 && height > 0) program.pictures[name] = PictureDef{width, height, bits};
}

void registerCursor(const char* name, int width, int height, const uint8_t* bits, const uint8_t* mask, int hotX,
                    int hotY) {
    if (name && bits && width > 0 && height > 0) cursors[name] = CursorDef{width, height, bits, mask, hotX, hotY};
}

void registerIcon(const char* name, int width, int height, const uint8_t* bits) {
    if (name && bits && width > 0 && height > 0) icons[name] = PictureDef{width, height, bits};
}

void registerMenu(const char* name, const MenuItemDef* items) {
    if (name && items) menus[name] = items;
}

void registerAccelerators(const char* name, const AccelDef* table, int count) {
    if (name && table && count >= 0) accels[name] = AccelTable{table, count};
}

void registerDialog(const char* name, const DialogTemplate* tmpl) {
    if (name && tmpl) dialogs[name] = tmpl;
}

const MenuItemDef* findMenu(const char* name) {
    const MenuItemDef* const* m = find(menus, name);
    return m ? *m : nullptr;
}

const AccelDef* findAccelerators(const char* name, int* count) {
    const AccelTable* t = find(accels, name);
    // The count is set to 0 for an unknown name, so a loop over it does nothing.
    if (count) *count = t ? t->count : 0;
    return t ? t->table : nullptr;
}

const DialogTemplate* findDialog(const char* name) {
    const DialogTemplate* const* d = find(dialogs, name);
    return d ? *d : nullptr;
}

const CursorDef* findCursor(const char* name) { return find(cursors, name); }

const PictureDef* findIcon(const char* name) { return find(icons, name); }

Module* programModule() { return &program; }

Module* loadLibrary(const char* fileName) {
    if (!fileName || !*fileName) return nullptr;
    // Absolute paths are taken as they are; others go through dataPath.
    std::string path = fileName[0] == '/' ? std::string(fileName) : dataPath(fileName);
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path.c_str(), bytes)) return nullptr;
    Lexer lx(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    auto* lib = new Module;
    // All or nothing: one picture that does not parse discards those already read. A file without
    // any picture is refused below.
    while (!lx.atEnd()) {
        if (!picture(lx, *lib)) {
            delete lib;
            return nullptr;
        }
    }
    if (lib->pictures.empty()) {
        delete lib;
        return nullptr;
    }
    return lib;
}

void freeLibrary(Module* lib) {
    // The program's own module is a static object and must not be deleted. Null is harmless here.
    if (lib != &program) delete lib;
}

Bitmap* loadBitmap(Module* instance, const char* name) {
    if (!instance || !name) return nullptr;
    auto it = instance->pictures.find(name);
    if (it == instance->pictures.end()) return nullptr;
    const PictureDef& p = it->second;
    return createMonoBitmap(p.width, p.height, p.bits);
}

}  // namespace plat
