// Software drawing: surfaces, pictures, pens, brushes and device contexts.
//
// Every window and every off-screen bitmap is a 32-bit Surface. Monochrome
// pictures are Bitmaps whose mono flag is set: each pixel is either clear
// (0, black) or set (1, white). Copying a monochrome picture onto a colour
// surface turns clear pixels into the context's text colour and set pixels
// into its background colour.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace plat {

struct Font;
struct Wnd;

struct Surface {
    int width = 0, height = 0;
    std::vector<Color> pixels;  // row-major, width * height
    Surface() = default;
    Surface(int w, int h, Color fill = 0);
    Color at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    Color& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Bitmap {
    bool mono = false;
    Surface surface;  // mono pictures hold only 0x000000 (clear) and 0xFFFFFF (set)
};

// A monochrome picture from XBM-ordered bits: rows padded to whole bytes,
// least significant bit first, a 1 bit is a set (white) pixel.
Bitmap* createMonoBitmap(int width, int height, const uint8_t* xbmBits);
// A colour bitmap, all black, like the surface of the given context.
Bitmap* createCompatibleBitmap(struct Dc* like, int width, int height);
void deleteBitmap(Bitmap* bm);
Size bitmapSize(const Bitmap* bm);

enum class PenStyle : uint8_t { Solid, Dash, Dot, Null };
struct Pen {
    PenStyle style = PenStyle::Solid;
    Color color = 0;
};
Pen* createPen(PenStyle style, int width, Color color);  // width is always drawn as 1
void deletePen(Pen* pen);

struct Brush {
    bool hollow = false;
    Color color = 0;
};
Brush* createSolidBrush(Color color);
void deleteBrush(Brush* brush);

enum class Stock : uint8_t { WhiteBrush, LightGreyBrush, GreyBrush, BlackBrush, NullBrush, BlackPen, WhitePen, NullPen };
Brush* stockBrush(Stock which);
Pen* stockPen(Stock which);

// How many pens, brushes, fonts and bitmaps made by the create functions
// are not yet deleted (stock objects and the system font are not counted),
// so a leak of drawing objects shows.
enum class ObjectKind : uint8_t { Pen, Brush, Font, Bitmap };
int liveObjects(ObjectKind kind);

enum class Rop : uint8_t { Copy, Paint /* OR */, And, Blackness, Whiteness };
enum class BkMode : uint8_t { Opaque, Transparent };

// A device context draws onto a window's surface (client area, clipped to it
// and to the update region while painting) or onto the bitmap selected into
// a memory context. Coordinates are relative to the client area or bitmap.
struct Dc;

Dc* getDc(Wnd* wnd);  // a window's client area; a null window gives a screen-like context
void releaseDc(Wnd* wnd, Dc* dc);
Dc* createMemoryDc(Dc* like);  // starts with a 1x1 mono bitmap selected
void deleteDc(Dc* dc);

Bitmap* selectBitmap(Dc* dc, Bitmap* bm);  // memory contexts only; returns the previous one
Pen* selectPen(Dc* dc, Pen* pen);
Brush* selectBrush(Dc* dc, Brush* brush);
Font* selectFont(Dc* dc, Font* font);
Color setTextColor(Dc* dc, Color c);
Color setBkColor(Dc* dc, Color c);
BkMode setBkMode(Dc* dc, BkMode mode);
Color textColor(const Dc* dc);
Color bkColor(const Dc* dc);

// Copies w x h pixels from (sx, sy) of src to (x, y) of dst. Blackness and
// Whiteness ignore src (which may be null). Mono source onto colour
// destination: clear pixels become dst's text colour, set pixels its
// background colour. Colour source onto mono destination: pixels equal to
// src's background colour become set, all others clear.
bool bitBlt(Dc* dst, int x, int y, int w, int h, Dc* src, int sx, int sy, Rop rop);

void fillRect(Dc* dc, const Rect& r, const Brush* brush);
void frameRect(Dc* dc, const Rect& r, const Brush* brush);  // one-pixel frame inside r
// Outline with the current pen, inside filled with the current brush; right and bottom exclusive.
void rectangle(Dc* dc, int left, int top, int right, int bottom);
void moveTo(Dc* dc, int x, int y);
void lineTo(Dc* dc, int x, int y);  // the end point is not drawn; the position moves to it
void setPixel(Dc* dc, int x, int y, Color c);
Color getPixel(Dc* dc, int x, int y);

struct TextMetrics {
    int height = 0;           // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};
// The text's top left corner is (x, y). Opaque mode fills the text cell
// (extent width x font height) with the background colour first.
void textOut(Dc* dc, int x, int y, const char* text, int count);
Size textExtent(Dc* dc, const char* text, int count);
// One Unicode character, for text that is not 8-bit; drawn as textOut draws.
void textOutChar(Dc* dc, int x, int y, uint32_t codePoint);
bool fontHasChar(Font* font, uint32_t codePoint);
TextMetrics textMetrics(Dc* dc);

// The surface a context draws onto, for tests and screenshots.
const Surface* dcSurface(const Dc* dc);

}  // namespace plat
