// Faces baked at build time, for builds without FreeType.
//
// tools/fontbake opens every font the program asks for through the
// FreeType back end and writes what it gives into fonts.dat beside the
// program. Little-endian throughout; u16 and i16 are 16-bit; a string is a
// u16 length and that many bytes.
//
//   8 bytes   "QBXFONT1"
//   u16       number of added font files, then for each:
//     string    the file's name without its folder, as the program adds it
//     u16       number of faces in it, then each face's family name (string)
//   u16       number of baked fonts, then for each:
//     string    the face name asked for
//     u16 x 2   the pixel height and the weight asked for
//     u16       1 when the face is that of an added file, else 0
//     string    the file the face came from: for an added file its name
//               without folder (the font serves only while a file of that
//               name is added), else its installed path
//     i16 x 6   em, ascent, descent, external leading, average and maximum
//               character width
//     257 glyphs, for the codes 0..255 and then the one drawn for any code
//     the face lacks, each:
//       u16       1 when the face has the code, else 0
//       i16 x 5   left, top, width, rows, advance
//       bytes     the mask, width * rows bits row after row, the first
//                 pixel in the high bit, the last byte padded with zeros
//
// Only the codes up to 255 are baked: those are what text bytes draw.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/font_faces.h"

namespace plat {

inline constexpr char BakedFontFile[] = "fonts.dat";
inline constexpr char BakedFontMagic[] = "QBXFONT1";
inline constexpr int BakedCodes = 256;          // codes 0..255
inline constexpr uint32_t LackedCode = 0xFFFF;  // a noncharacter: no face has it

struct BakedFile {
    std::string name;
    std::vector<std::string> families;
};

struct BakedFont {
    FaceRequest request;  // without added files
    bool fromAddedFile = false;
    std::string file;
    FaceMetrics metrics;
    std::vector<bool> has;           // BakedCodes entries
    std::vector<GlyphImage> glyphs;  // BakedCodes entries, then the one for lacked codes
};

// A request that was not baked is served by the nearest baked size of its
// face, else of any face, with one line on stderr.
class BakedFaces : public FaceSource {
public:
    // False when the data is not a whole baked file.
    bool load(const std::vector<uint8_t>& data);
    const std::vector<BakedFont>& fonts() const { return fonts_; }

    std::unique_ptr<FontFace> open(const FaceRequest& request) override;
    // An added file is known by its name: its faces were baked.
    std::vector<std::string> families(const char* path) override;

private:
    std::vector<BakedFile> files_;
    std::vector<BakedFont> fonts_;
};

// A file that cannot be read or is not one gives a source without faces,
// said once on stderr.
std::unique_ptr<BakedFaces> loadBakedFaces(const std::string& path);

}  // namespace plat
