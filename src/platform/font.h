// Fonts by face name and pixel height, rendered 1-bit through FreeType, or,
// where FreeType has no build (QBX_BAKED_FONTS), drawn from the same glyphs
// baked into fonts.dat at build time.
//
// Face names map to font files installed by Debian packages:
//   "Courier New" -> Liberation Mono, "Arial" -> Liberation Sans,
//   "Times New Roman" -> Liberation Serif,
//   "Small Fonts" -> the small raster face of fonts-wine (7 pt) or the
//     8-pixel Helvetica bitmap of xfonts-75dpi (6 pt),
//   a face added with addFontFile -> that file,
//   anything else -> fontconfig's generic family at the same size.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace plat {

struct Font;

enum FontWeight : int { WeightNormal = 400, WeightBold = 700 };

// pixelHeight is the em height (character height without internal
// leading), as a point size gives at 96 pixels per inch.
Font* createFont(const char* face, int pixelHeight, int weight = WeightNormal);
void deleteFont(Font* font);
// The face name the font was asked for and the file it was opened from.
const char* fontFace(const Font* font);
const char* fontFile(const Font* font);

// Point size to pixel height at 96 pixels per inch.
constexpr int pointsToPixels(int points) { return (points * 96 + 36) / 72; }

// Makes the faces of a font file known by their family names (and by the
// name given, when not null). Returns the number of faces added, 0 on failure.
int addFontFile(const char* path, const char* faceName = nullptr);
bool removeFontFile(const char* path);

// The font dialogs, menus and message boxes use.
Font* systemFont();

// Gives back what looking faces up in the system's font configuration
// took; called once when the program ends.
void releaseFontLookups();

}  // namespace plat
