// The program's one-bit pictures as SDL is given them: the cursors as data
// and mask bytes, most significant bit first, and the icon as pixels. Each
// is compared with the picture it must show, drawn here as text: '#' black,
// '.' white, ' ' transparent.
#include "hosts/sdl_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrossHair.xbm"
#include "CrossHairMask.xbm"
#include "WhiteBeam.xbm"
#include "WhiteBeamMask.xbm"

using namespace plat;

namespace {

using Rows = std::vector<std::string>;

// '?' marks a black bit SDL would not show: data without mask.
Rows shown(const CursorBytes& c) {
    Rows rows;
    const size_t rowBytes = size_t(c.width / 8);
    if (rowBytes == 0 || c.mask.size() != c.data.size()) return rows;
    for (size_t i = 0; i < c.data.size(); ++i) {
        if (i % rowBytes == 0) rows.emplace_back();
        for (int k = 7; k >= 0; --k) {
            const bool black = (c.data[i] >> k) & 1, opaque = (c.mask[i] >> k) & 1;
            rows.back() += opaque ? (black ? '#' : '.') : (black ? '?' : ' ');
        }
    }
    return rows;
}

// Ten pixels wide, and the padding bits of two rows set: they must not show.
const uint8_t Narrow[] = {0x05, 0xFE, 0x02, 0xFF, 0xFF, 0x01};
const Rows NarrowPicture = {"#.#......#", ".#......##", "#########."};

TEST(SdlPictures, CursorsShowTheirShapesWithTheRowsPaddedTransparent) {
    struct Case {
        const char* name;
        CursorImage image;
        Rows want;
    } cases[] = {
        {"WhiteBeam",
         {16, 16, WhiteBeam_x_hot, WhiteBeam_y_hot, WhiteBeam_bits, WhiteBeamMask_bits},
         {"   #########    ", "   #...#...#    ", "   ####.####    ", "      #.#       ",
          "      #.#       ", "      #.#       ", "     ##.##      ", "     #...#      ",
          "     ##.##      ", "      #.#       ", "      #.#       ", "      #.#       ",
          "      #.#       ", "   ####.####    ", "   #...#...#    ", "   #########    "}},
        {"CrossHair",
         {16, 16, CrossHair_x_hot, CrossHair_y_hot, CrossHair_bits, CrossHairMask_bits},
         {"      .#.       ", "      .#.       ", "      .#.       ", "      .#.       ",
          "      .#.       ", "      .#.       ", "................", "######.#.######.",
          "................", "      .#.       ", "      .#.       ", "      .#.       ",
          "      .#.       ", "      .#.       ", "      .#.       ", "      ...       "}},
        // No mask: all of the picture is opaque, none of the padding.
        {"narrow", {10, 3, 0, 0, Narrow, nullptr},
         {"#.#......#      ", ".#......##      ", "#########.      "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CursorBytes bytes = cursorBytes(c.image);
        EXPECT_EQ(bytes.width, 16);
        EXPECT_EQ(shown(bytes), c.want);
    }
}

TEST(SdlPictures, TheIconIsBlackOnWhite) {
    const std::vector<uint32_t> pixels = iconPixels(10, 3, Narrow);
    ASSERT_EQ(pixels.size(), 30u);
    Rows rows(3);
    for (size_t i = 0; i < pixels.size(); ++i)
        rows[i / 10] += pixels[i] == 0xFF000000 ? '#' : pixels[i] == 0xFFFFFFFF ? '.' : '?';
    EXPECT_EQ(rows, NarrowPicture);
}

}  // namespace
