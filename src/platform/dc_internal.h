// Inside the platform only: what a device context is, so that the window
// code can make contexts for window surfaces and the drawing code can draw
// through them.
#pragma once
#include "platform/draw.h"
#include "platform/font.h"

namespace plat {

struct Dc {
    Surface* target = nullptr;  // the window surface or the selected bitmap's surface
    Point origin;               // where (0, 0) of the context lies on target
    Rect clip;                  // in target coordinates; drawing never leaves it
    bool memory = false;        // a memory context (a bitmap may be selected)
    Bitmap* bitmap = nullptr;   // memory contexts: the selected bitmap
    Wnd* wnd = nullptr;         // window contexts: the window drawn on
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Color text = 0x000000;
    Color bk = 0xFFFFFF;
    BkMode bkMode = BkMode::Opaque;
    Point pos;  // current position for lineTo
};

// A context drawing on surface at origin, clipped to clip (target coordinates).
// It starts with the black pen, the white brush and the system font.
Dc* makeWindowDc(Wnd* wnd, Surface* target, Point origin, Rect clip);
void freeDc(Dc* dc);
// Called by the drawing code after it changed pixels of a window's surface
// (onSurface: the pixels touched, in surface coordinates), so the compositor
// knows which part of the screen is out of date.
void markSurfaceChanged(Wnd* wnd, const Rect& onSurface);
// Counts a drawing object made (+1) or deleted (-1).
void countObject(ObjectKind kind, int change);
// Paints colour c where mask (w x h bytes, row-major) is non-zero, its top left at (x, y) of the context.
void plotMask(Dc* dc, int x, int y, const uint8_t* mask, int w, int h, Color c);

}  // namespace plat
