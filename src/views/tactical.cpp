// The tactical view: each End packet composes a frame into the back buffer;
// painting only copies it, and the pacing repaints at the chosen rate.
#include "views/tactical.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "input/input.h"
#include "protocol/data.h"
#include "settings/options.h"
#include "shell/timer.h"
#include "text/debug.h"

// Composes the tactical view in tacBitmap from the Tac tables and copies it to the window.
// EndUpdate clears the bitmap, has RedrawTactical draw the table entries and asks for a paint,
// which PaintTactical answers with a plain copy. UpdateTactical asks for further paints at the
// interval picked by SetTacticalUpdateRate, as long as tacRefreshEnabled is 1. ViewCanvas, the
// colour lookups and ViewInputMessage use none of this window's state and serve other views too.
static plat::Rect tacRect;
static plat::Bitmap* tacBitmap;
static plat::Font* tacFont;
static int16_t tacUpdateRate;
static int16_t tacUpdateInterval;
static int16_t tacElapsed;
// Set by EndUpdate and ResetTactical; cleared when the window is created and while a frame is
// composed.
static int16_t tacRefreshEnabled;
static int16_t tacMouseX, tacMouseY;
static int16_t tacHasFocus;
static plat::Wnd* tacWnd;

// Milliseconds between repaints for rates 0 to 9: 1000 / rate without the fraction, so 3 gives 333
// and 7 gives 142. Rate 0 has no quotient and shares the 1000 of rate 1.
static const int16_t tacIntervalTable[10] = {1000, 1000, 500, 333, 250, 200, 166, 142, 125, 111};

namespace {

constexpr int16_t kTacticalWindow = 0;
constexpr int16_t kShipsPerRace = SHIP_CLASSES * SHIP_DIRECTIONS;
constexpr int16_t kUnknownRace = RACE_COLOR_COUNT - 1;
// A fully cloaked ship of another player has no colour of its own.
constexpr int16_t kCloakedOtherColor = LIGHT_GREY;

// Entry 0 of frames belongs to frame number firstFrame, frameCount is the length of that table,
// and size is the side of the square picture in pixels.
struct ExplosionLook {
    plat::Bitmap* const* frames;
    int16_t firstFrame, frameCount, size;
};

// By kind: torpedo, ship, plasma torpedo, starbase (whose frames run 5..11).
const ExplosionLook kExplosions[] = {
    {hbmTorpExp, 0, int16_t(std::size(hbmTorpExp)), 3},
    {hbmShipExp, 0, int16_t(std::size(hbmShipExp)), 32},
    {hbmPlasmaExp, 0, int16_t(std::size(hbmPlasmaExp)), 5},
    {hbmBaseExp, 5, int16_t(std::size(hbmBaseExp)), 32},
};

void DrawLabel(ViewCanvas& c, int x, int y, const char* text, int16_t colorIndex) {
    plat::setTextColor(c.dc, ColorTable[colorIndex]);
    plat::textOut(c.dc, x, y, text, int(std::strlen(text)));
}

// N comes from the table's own type, so the check follows the array's size. A bad index gives
// null, for which ViewCanvas::picture draws nothing.
template <size_t N>
plat::Bitmap* Entry(plat::Bitmap* (&table)[N], int16_t index) {
    return index >= 0 && size_t(index) < N ? table[index] : nullptr;
}

void DrawTacticalPlanet(ViewCanvas& c, const TacPlanet& p, int16_t colorIndex) {
    plat::setTextColor(c.dc, ColorTable[colorIndex]);
    c.picture(hbmTacticalPlanet, 25, 25, p.x - 12, p.y - 12, plat::Rop::Copy);
    if (options.tacticalFlags[3]) {
        plat::setTextColor(c.dc, ColorTable[MAGENTA]);
        c.picture(Entry(hbmPlanetInfo, p.info), 15, 15, p.x - 7, p.y - 8, plat::Rop::Paint);
    }
    if (options.tacticalFlags[2]) {
        char name[8];
        // name holds seven characters and the terminator; snprintf cuts a longer label.
        std::snprintf(name, sizeof name, "%s-%c", PlanetName(p.planet), RaceLetter(p.owner));
        DrawLabel(c, p.x - 11, p.y + 20, name, colorIndex);
    }
}

void DrawTacticalExplosion(ViewCanvas& c, const TacExplod& e) {
    if (e.kind < 0 || size_t(e.kind) >= std::size(kExplosions)) return;
    const ExplosionLook& look = kExplosions[e.kind];
    // For a starbase frame 7 becomes entry 2; frames before 5 turn negative and are dropped like
    // those past the end.
    const int16_t frame = int16_t(e.frame - look.firstFrame);
    if (frame < 0 || frame >= look.frameCount) return;
    plat::setTextColor(c.dc, ColorTable[ExplosionColor]);
    const int half = look.size / 2;
    c.picture(look.frames[frame], look.size, look.size, e.x - half, e.y - half, plat::Rop::Paint);
}

void DrawTacticalTorp(ViewCanvas& c, const TacTorp& t) {
    const int16_t colorIndex = t.enemy == 1 ? EnemyTorpColor : FriendlyTorpColor;
    plat::setTextColor(c.dc, ColorTable[colorIndex]);
    if (t.plasma == 1) {
        // The white background frames the diamond in a white square.
        plat::setBkColor(c.dc, ColorTable[WHITE]);
        c.picture(Entry(hbmPlasma, t.enemy), 5, 5, t.x - 2, t.y - 2, plat::Rop::Paint);
        // RedrawTactical sets the background once per frame, so whatever is drawn next relies on
        // it being black again.
        plat::setBkColor(c.dc, ColorTable[BLACK]);
    } else if (options.tacticalFlags[5]) {
        plat::Pen* old = plat::selectPen(c.dc, PenTable[colorIndex]);
        plat::rectangle(c.dc, t.x, t.y, t.x + 2, t.y + 2);
        plat::selectPen(c.dc, old);
    } else {
        c.picture(Entry(hbmTorp, t.enemy), 3, 3, t.x - 1, t.y - 1, plat::Rop::Paint);
    }
}

void DrawTacticalLine(ViewCanvas& c, const TacLine& l, int16_t colorIndex) {
    plat::Pen* old = plat::selectPen(c.dc, PenTable[colorIndex]);
    plat::moveTo(c.dc, l.x1, l.y1);
    plat::lineTo(c.dc, l.x2, l.y2);
    plat::selectPen(c.dc, old);
}

// Images are numbered race by race, kShipsPerRace to each: 0 to kShipsPerRace - 1 give race 0, the
// next one race 1. An image out of range gets the last colour entry.
int16_t ShipRace(int16_t image) { return image >= 0 && image < SHIP_PICTURES ? int16_t(image / kShipsPerRace) : kUnknownRace; }

// flags holds the cloak phase in its low three bits, cloaked in 8, the shield in 0x20 and, for the
// full cloak, the choice of the alert colour in 0x40. So 0x0B is a ship cloaked in phase 3, and
// 0x48, with phase 0, is the symbol in the alert colour. Without bit 8 the phase is ignored.
void DrawTacticalShip(ViewCanvas& c, const TacShip& s, int16_t colorIndex) {
    const int16_t phase = int16_t(s.flags & 7);
    const bool cloaked = s.flags & 8;
    plat::Bitmap* ship = ShipBitmap(s.image);
    if (!cloaked) {
        if (options.tacticalFlags[4] && (s.flags & 0x20)) {
            plat::setTextColor(c.dc, ColorTable[WHITE]);
            c.picture(hbmShield, 17, 17, s.x - 8, s.y - 7, plat::Rop::Paint);
        }
        plat::setTextColor(c.dc, ColorTable[colorIndex]);
        c.picture(ship, 16, 16, s.x - 7, s.y - 7, plat::Rop::Paint);
        const char letter[2] = {ShipIdLetter(s.slot), 0};
        DrawLabel(c, s.x + 9, s.y - 17, letter, colorIndex);
    } else if (phase != 0) {
        plat::setTextColor(c.dc, ColorTable[colorIndex]);
        c.picture(ship, 16, 16, s.x - 7, s.y - 7, plat::Rop::Paint);
        // The mask must follow the ship, since AND can only take away from pixels already drawn.
        c.picture(hbmCloak[phase], 16, 16, s.x - 7, s.y - 7, plat::Rop::And);
    } else {
        const int16_t symbolColor = (s.flags & 0x40) ? AlertColorIndex(me.alert) : kCloakedOtherColor;
        plat::setTextColor(c.dc, ColorTable[symbolColor]);
        c.picture(hbmCloak[7], 15, 15, s.x - 7, s.y - 7, plat::Rop::Paint);
    }
}

void DrawTacticalBorder(ViewCanvas& c) {
    const int w = tacRect.right, h = tacRect.bottom;
    plat::Pen* old = plat::selectPen(c.dc, DotPenTable[AlertColorIndex(me.alert)]);
    plat::moveTo(c.dc, 0, 0);
    plat::lineTo(c.dc, w - 1, 0);
    plat::lineTo(c.dc, w - 1, h - 1);
    plat::lineTo(c.dc, 0, h - 1);
    plat::lineTo(c.dc, 0, 0);
    plat::selectPen(c.dc, old);
}

void ClearTactical() {
    ViewCanvas c(tacBitmap);
    plat::bitBlt(c.dc, 0, 0, tacRect.right, tacRect.bottom, nullptr, 0, 0, plat::Rop::Blackness);
}

void InvalidateTactical() {
    if (tacWnd) plat::invalidate(tacWnd, nullptr, false);
}

void CreateTactical(plat::Wnd* wnd) {
    DebugMessage("WM_CREATE in TacticalWndProc");
    // A new window starts as the program does: no paced repaints until play.
    tacRefreshEnabled = tacElapsed = 0;
    tacMouseX = tacMouseY = tacHasFocus = 0;
    tacWnd = wnd;
    tacRect = plat::clientRect(wnd);
    plat::Dc* dc = plat::getDc(wnd);
    tacBitmap = plat::createCompatibleBitmap(dc, tacRect.right, tacRect.bottom);
    plat::releaseDc(wnd, dc);
    // Until the first EndUpdate a paint copies this bitmap, so it has to be black and not whatever
    // it was created with.
    ClearTactical();
    tacFont = hfntSmall7;
}

void DestroyTactical() {
    plat::deleteBitmap(tacBitmap);
    tacBitmap = nullptr;
    tacWnd = nullptr;
}

void PaintTactical(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    {
        ViewCanvas c(plat::beginPaint(wnd, &ps));
        c.picture(tacBitmap, tacRect.right, tacRect.bottom, 0, 0, plat::Rop::Copy);
    }
    plat::endPaint(wnd, &ps);
    // Any paint restarts the interval, so a frame shown by EndUpdate also puts off the next paced
    // one.
    tacElapsed = 0;
}

// Asks for the focus on every move until a move finds it already here, so
// that a refused request is simply repeated.
void TakeFocusOnMove(plat::Wnd* wnd, int16_t& hasFocus) {
    if (hasFocus) return;
    // setFocus returns the previous holder. The request that wins the focus therefore leaves
    // hasFocus at 0; the next one gets wnd back and sets it.
    if (plat::setFocus(wnd) == wnd) hasFocus = 1;
}

}  // namespace

// Draws into a bitmap through a memory DC of its own. pic is made from dc, so the class has to
// declare dc before pic: members are initialised in declaration order. The target stays selected
// until the destructor runs.
ViewCanvas::ViewCanvas(plat::Bitmap* target)
    : dc(plat::createMemoryDc(nullptr)), pic(plat::createMemoryDc(dc)), ownsDc(true) {
    if (target) old = plat::selectBitmap(dc, target);
}

// Borrows a DC, such as the one from beginPaint. The destructor deletes only pic then, and the
// canvas has to end before endPaint.
ViewCanvas::ViewCanvas(plat::Dc* onto) : dc(onto), pic(plat::createMemoryDc(onto)), ownsDc(false) {}

ViewCanvas::~ViewCanvas() {
    plat::deleteDc(pic);
    if (!ownsDc) return;
    if (old) plat::selectBitmap(dc, old);
    plat::deleteDc(dc);
}

void ViewCanvas::picture(plat::Bitmap* bm, int w, int h, int x, int y, plat::Rop rop) {
    if (!bm) return;
    plat::selectBitmap(pic, bm);
    plat::bitBlt(dc, x, y, w, h, pic, 0, 0, rop);
}

int16_t RaceColorIndex(int16_t race) {
    return RaceColorTable[race >= 0 && race < RACE_COLOR_COUNT ? race : kUnknownRace];
}

int16_t AlertColorIndex(int16_t alert) {
    return alert >= 0 && alert < ALERT_COLOR_COUNT ? AlertColorTable[alert] : int16_t(LIGHT_GREY);
}

// Returns true if the message was used up; otherwise the caller hands it to defWindowProc. Mouse
// position and focus flag come by reference, so each calling view keeps its own.
bool ViewInputMessage(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam, int16_t window,
                      int16_t& mouseX, int16_t& mouseY, int16_t& hasFocus) {
    switch (msg) {
        case plat::MsgKillFocus: hasFocus = 0; return true;
        case plat::MsgMouseMove:
            if (!InputHoldsFocus()) TakeFocusOnMove(wnd, hasFocus);
            mouseX = plat::lowWord(lParam);
            mouseY = plat::highWord(lParam);
            return true;
        case plat::MsgLButtonDown:
        case plat::MsgRButtonDown:
        case plat::MsgMButtonDown:
            // A click takes the focus from the input line, while a plain move leaves it there; the
            // line has to let go before the view asks.
            ReleaseInputFocus();
            TakeFocusOnMove(wnd, hasFocus);
            mouseX = plat::lowWord(lParam);
            mouseY = plat::highWord(lParam);
            GameButton(window, msg, wParam, mouseX, mouseY);
            return true;
        // The position passed with a key is the one stored by the last move or click.
        case plat::MsgChar: GameKey(window, uint8_t(wParam), mouseX, mouseY); return true;
        default: return false;
    }
}

int32_t TACTICALWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate: CreateTactical(wnd); return 0;
        case plat::MsgDestroy: DestroyTactical(); return 0;
        case plat::MsgPaint: PaintTactical(wnd); return 0;
        default:
            if (ViewInputMessage(wnd, msg, wParam, lParam, kTacticalWindow, tacMouseX, tacMouseY, tacHasFocus)) return 0;
            return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

void InitTactical() {
    SetTacticalUpdateRate(9);
    DebugMessage("in InitTactical:  tacUpdateRate=%d", tacUpdateRate);
    DebugMessage("in InitTactical:  tacUpdateInterval=%d", tacUpdateInterval);
}

void ResetTactical() {
    tacRefreshEnabled = 1;
    tacElapsed = 0;
}

void BeginUpdate() {}

void EndUpdate() {
    tacRefreshEnabled = 0;
    if (tacBitmap) {
        // RedrawTactical draws over what is there, so the old frame has to go first.
        ClearTactical();
        RedrawTactical();
    }
    tacRefreshEnabled = 1;
    InvalidateTactical();
}

void RedrawTactical() {
    if (!tacBitmap) return;
    TimerStart();
    ViewCanvas c(tacBitmap);
    plat::Font* oldFont = plat::selectFont(c.dc, tacFont);
    plat::setBkColor(c.dc, ColorTable[BLACK]);
    plat::setBkMode(c.dc, plat::BkMode::Opaque);

    // The order of the loops is the stacking: planets at the bottom, then explosions, torpedoes,
    // lines and ships, with the border on top. Each count is also held to its table's size, so too
    // large a count does not read past the end.
    for (int16_t i = 0; i < TacPlanetCount && i < TAC_PLANET_MAX; ++i)
        DrawTacticalPlanet(c, TacPlanetTable[i], RaceColorIndex(TacPlanetTable[i].owner));
    for (int16_t i = 0; i < TacExplodCount && i < TAC_EXPLOD_MAX; ++i) DrawTacticalExplosion(c, TacExplodTable[i]);
    for (int16_t i = 0; i < TacTorpCount && i < TAC_TORP_MAX; ++i) DrawTacticalTorp(c, TacTorpTable[i]);
    for (int16_t i = 0; i < TacLineCount && i < TAC_LINE_MAX; ++i)
        DrawTacticalLine(c, TacLineTable[i], RaceColorIndex(TacLineTable[i].race));
    for (int16_t i = 0; i < TacShipCount && i < TAC_SHIP_MAX; ++i)
        DrawTacticalShip(c, TacShipTable[i], RaceColorIndex(ShipRace(TacShipTable[i].image)));
    DrawTacticalBorder(c);

    if (oldFont) plat::selectFont(c.dc, oldFont);
}

void UpdateTactical(uint32_t ms) {
    // At rate 5, steps of 60 ms give 60, 120, 180, 240; the fourth passes 200 and asks for a
    // paint. The count goes back to zero in PaintTactical, not here.
    tacElapsed = int16_t(uint16_t(tacElapsed) + uint16_t(ms));
    if (tacElapsed >= tacUpdateInterval && tacRefreshEnabled == 1) InvalidateTactical();
}

void SetTacticalUpdateRate(int16_t rate) {
    // A rejected rate leaves the previous rate and interval in force; an accepted one is a valid
    // index into the ten table entries.
    if (rate < 0 || rate > 9) {
        DebugMessage("in SetTacticalUpdateRate:  invalid rate argument=%d", rate);
        return;
    }
    tacUpdateInterval = tacIntervalTable[rate];
    tacUpdateRate = rate;
}
