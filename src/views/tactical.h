// The tactical view: double-buffered frames of the player's surroundings.
#pragma once
#include <cstdint>

#include "platform/window.h"

int32_t TACTICALWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void InitTactical();
void ResetTactical();
void BeginUpdate();
void EndUpdate();
void RedrawTactical();
void UpdateTactical(uint32_t ms);
void SetTacticalUpdateRate(int16_t rate);

// Shared by the play views.
// Draws onto a view's bitmap through a memory context (or straight onto a
// given context), with a second context to copy pictures from. Both are
// restored and released when it goes.
struct ViewCanvas {
    explicit ViewCanvas(plat::Bitmap* target);
    explicit ViewCanvas(plat::Dc* onto);
    ~ViewCanvas();
    ViewCanvas(const ViewCanvas&) = delete;
    ViewCanvas& operator=(const ViewCanvas&) = delete;
    // The top left w x h of a picture at (x, y); a missing picture draws nothing.
    void picture(plat::Bitmap* bm, int w, int h, int x, int y, plat::Rop rop);

    plat::Dc* dc;
    plat::Dc* pic;
    plat::Bitmap* old = nullptr;
    bool ownsDc;
};
// The colour index of a race; a race without an entry takes the "unknown" colour.
int16_t RaceColorIndex(int16_t race);
// The colour index of an alert level; a level without an entry takes light grey.
int16_t AlertColorIndex(int16_t alert);
// Focus on mouse move, stored pointer, clicks and keys to the key path, for
// the tactical view (window 0) and the galactic map (window 1). Returns
// false for a message it leaves to the caller.
bool ViewInputMessage(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam, int16_t window,
                      int16_t& mouseX, int16_t& mouseY, int16_t& hasFocus);
