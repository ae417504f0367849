// The galactic map: planets go onto a layer only when they change; every
// paint copies the layer and puts the players' letters on top.
#include "views/galactic.h"

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "views/tactical.h"

// Keeps the map in two bitmaps of the window's size: galPlanetBitmap holds the planets and
// persists, galBitmap is composed from it for each paint. A planet is redrawn when its dirty mark
// is set and RefreshGalacticPlanets has raised galPlanetsChanged; the next RedrawGalactic then
// draws the marked planets onto the layer, copies the layer and writes the players over the copy.
// UpdateGalactic counts milliseconds and asks for a paint, and the paint sets the count back to
// zero.
static plat::Rect galRect;
static plat::Bitmap* galPlanetBitmap;
static plat::Bitmap* galBitmap;
static plat::Font* galFont;
static int16_t galPlanetsChanged;
static int16_t galElapsed;
static int16_t galUpdateInterval;
static int16_t galMouseX, galMouseY;
static int16_t galHasFocus;
static plat::Wnd* galWnd;

namespace {

constexpr int16_t kGalacticWindow = 1;
constexpr int16_t kUnknownPosition = 255;
constexpr int16_t kUnknownRace = RACE_COLOR_COUNT - 1;

void FillBlack(plat::Bitmap* bm) {
    // The layer is null before the window is created and after it is destroyed, and InitGalactic
    // and EraseAllPlanets then skip it here.
    if (!bm) return;
    ViewCanvas c(bm);
    plat::bitBlt(c.dc, 0, 0, galRect.right, galRect.bottom, nullptr, 0, 0, plat::Rop::Blackness);
}

void DrawGalacticPlanet(ViewCanvas& c, const GalaPlanet& p) {
    plat::setTextColor(c.dc, ColorTable[RaceColorIndex(p.owner)]);
    if (p.flags & 8)
        c.picture(hbmAgriPlanet, 13, 13, p.x - 6, p.y - 6, plat::Rop::Copy);
    else
        c.picture(hbmGalacticPlanet, 11, 11, p.x - 5, p.y - 5, plat::Rop::Copy);
    if (!options.galacticFlags[2]) return;
    // The low three flag bits halved give picture 0 to 3, so bit 0 has no say in it: flags 5 gives
    // 5 / 2 = 2, and its bit 0 adds the army mark below.
    c.picture(hbmMiniInfo[(p.flags & 7) / 2], 11, 11, p.x - 5, p.y - 5, plat::Rop::Paint);
    // The army mark reaches beyond the planet picture, so its cell is blacked out first; otherwise
    // an old mark would stay after bit 0 is cleared.
    plat::bitBlt(c.dc, p.x + 5, p.y + 5, 3, 6, nullptr, 0, 0, plat::Rop::Blackness);
    if (p.flags & 1) c.picture(hbmMiniArmy, 3, 6, p.x + 5, p.y + 5, plat::Rop::Copy);
}

void DrawChangedPlanets() {
    if (!galPlanetBitmap) return;
    ViewCanvas c(galPlanetBitmap);
    plat::setBkColor(c.dc, ColorTable[BLACK]);
    plat::setBkMode(c.dc, plat::BkMode::Transparent);
    for (GalaPlanet& p : GalaPlanetTable) {
        // A planet without a known position keeps its dirty mark, so a later call can still draw
        // it.
        if (!p.dirty || p.x >= kUnknownPosition) continue;
        DrawGalacticPlanet(c, p);
        p.dirty = 0;
    }
}

void DrawLetter(ViewCanvas& c, int x, int y, char letter, bool bold) {
    plat::textOut(c.dc, x, y, &letter, 1);
    // Bold is the same letter again one pixel to the right. This needs the transparent mode set by
    // RedrawGalactic: an opaque second cell would cover the first.
    if (bold) plat::textOut(c.dc, x + 1, y, &letter, 1);
}

void DrawGalacticPlayer(ViewCanvas& c, int16_t slot) {
    const GalaPlayer& p = GalaPlayerTable[slot];
    const bool cloaked = p.status & 8;
    const bool own = slot == me.slot;
    // Another player's cloaked ship is a thin "?" in the unknown colour;
    // the own one stays bold in its race colour.
    const bool hidden = cloaked && !own;
    plat::setTextColor(c.dc, ColorTable[RaceColorIndex(hidden ? kUnknownRace : p.race)]);
    DrawLetter(c, p.x - 3, p.y - 5, cloaked ? '?' : ShipIdLetter(slot), !hidden);
}

void CreateGalactic(plat::Wnd* wnd) {
    galWnd = wnd;
    galRect = plat::clientRect(wnd);
    plat::Dc* dc = plat::getDc(wnd);
    galBitmap = plat::createCompatibleBitmap(dc, galRect.right, galRect.bottom);
    galPlanetBitmap = plat::createCompatibleBitmap(dc, galRect.right, galRect.bottom);
    plat::releaseDc(wnd, dc);
    FillBlack(galBitmap);
    FillBlack(galPlanetBitmap);
    galFont = hfnt6x10;
}

void DestroyGalactic() {
    plat::deleteBitmap(galBitmap);
    plat::deleteBitmap(galPlanetBitmap);
    galBitmap = galPlanetBitmap = nullptr;
    galWnd = nullptr;
}

void PaintGalactic(plat::Wnd* wnd) {
    // Composing comes before beginPaint, and the inner block ends the canvas, with its helper DC,
    // before endPaint takes the window's DC back.
    RedrawGalactic();
    plat::PaintInfo ps;
    {
        ViewCanvas c(plat::beginPaint(wnd, &ps));
        c.picture(galBitmap, galRect.right, galRect.bottom, 0, 0, plat::Rop::Copy);
    }
    plat::endPaint(wnd, &ps);
    galElapsed = 0;
}

}  // namespace

int32_t GALACTICWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate: CreateGalactic(wnd); return 0;
        case plat::MsgDestroy: DestroyGalactic(); return 0;
        case plat::MsgPaint: PaintGalactic(wnd); return 0;
        default:
            if (ViewInputMessage(wnd, msg, wParam, lParam, kGalacticWindow, galMouseX, galMouseY, galHasFocus)) return 0;
            return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

void InitGalactic() {
    for (GalaPlanet& p : GalaPlanetTable) p = GalaPlanet{kUnknownPosition, kUnknownPosition, 0, 4, 0};
    for (GalaPlayer& p : GalaPlayerTable) p = GalaPlayer{kUnknownPosition, kUnknownPosition, 0, kUnknownRace};
    // No planet is known any more, so none of a previous game may stay on the layer.
    FillBlack(galPlanetBitmap);
    galElapsed = 0;
    galUpdateInterval = 500;
}

void ResetGalactic() { galElapsed = 0; }

void EraseAllPlanets() {
    FillBlack(galPlanetBitmap);
    // The layer is black now, so the planets need drawing again; they return once
    // RefreshGalacticPlanets has been called as well.
    for (GalaPlanet& p : GalaPlanetTable) p.dirty = 1;
}

void RefreshGalacticPlanets() { galPlanetsChanged = 1; }

// Every composition draws all players afresh, so there is nothing to mark.
void RefreshGalacticPlayers() {}

void RefreshGalactic() {
    RefreshGalacticPlanets();
    RefreshGalacticPlayers();
}

void RedrawGalactic() {
    if (!galBitmap || !galPlanetBitmap) return;
    if (galPlanetsChanged) DrawChangedPlanets();
    galPlanetsChanged = 0;
    ViewCanvas c(galBitmap);
    // The canvas of DrawChangedPlanets is gone by now, so the layer is no longer selected in its
    // DC. The copy also wipes the letters of the previous composition.
    c.picture(galPlanetBitmap, galRect.right, galRect.bottom, 0, 0, plat::Rop::Copy);
    plat::setBkColor(c.dc, ColorTable[BLACK]);
    plat::setBkMode(c.dc, plat::BkMode::Transparent);
    plat::Font* oldFont = plat::selectFont(c.dc, galFont);
    for (int16_t slot = 0; slot < PLAYER_COUNT; ++slot)
        if (GalaPlayerTable[slot].status & 1) DrawGalacticPlayer(c, slot);
    if (oldFont) plat::selectFont(c.dc, oldFont);
}

void UpdateGalactic(uint32_t ms) {
    // Adding as uint16_t avoids signed overflow. With steps of 60 ms the ninth brings 540, passes
    // 500 and asks for a paint.
    galElapsed = int16_t(uint16_t(galElapsed) + uint16_t(ms));
    if (galElapsed >= galUpdateInterval && galWnd) plat::invalidate(galWnd, nullptr, false);
}
