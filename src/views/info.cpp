// The info panel: drawn straight onto the screen and only where a value
// differs from what the panel last drew; a full redraw only after ResetInfo.
#include "views/info.h"

#include <cstdio>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "protocol/data.h"
#include "text/debug.h"
#include "views/tactical.h"

// Draws the ship's gauges and indicators, remembering in the variables named last and in
// infoLampBits what is on screen. A paint compares these with the fields of me, redraws the boxes
// that differ and records the new values. ResetInfo forgets the remembered values and requests the
// frame, so the next paint fills the panel from nothing; RefreshInfo only asks for a paint.
// GetShipInfo supplies the maxima by which the gauges are scaled.
static plat::Rect infoRect;
static plat::Font* infoFont;
static int16_t infoFullRedraw;
static int16_t lastBarValue[STATUS_COUNT];
static uint16_t lastBarMax[STATUS_COUNT];
static int16_t lastAlert;
// One bit per lamp, set while that lamp is lit on screen.
static int16_t infoLampBits;
static int16_t lastTractor, lastLock;
static int16_t lastBeam;
static int16_t lastArmies;
static int16_t lastMaxArmies, lastArmyBoxNumber;
static plat::Wnd* infoWnd;

namespace {

// InitInfo puts this into the remembered gauge values so that the first reading differs; a reading
// equal to it would count as already drawn.
constexpr int16_t kNothingDrawn = 4464;

enum : int16_t { LAMP_REPAIR = 1, LAMP_SHIELD = 2, LAMP_CLOAK = 4 };

enum class Align : uint8_t { Left, Right, Centre };

void Fill(plat::Dc* dc, int x, int y, int w, int h, int16_t colorIndex) {
    plat::fillRect(dc, plat::Rect{x, y, x + w, y + h}, BrushTable[colorIndex]);
}

// A decimal number with its top at y, starting at, ending at or centred on x.
void DrawNumber(plat::Dc* dc, int32_t value, int x, int y, Align align, int16_t colorIndex) {
    // Twelve bytes hold the longest case, -2147483648, with its terminator.
    char text[12];
    const int n = std::snprintf(text, sizeof text, "%d", int(value));
    const int width = plat::textExtent(dc, text, n).cx;
    if (align == Align::Right) x -= width;
    if (align == Align::Centre) x -= width / 2;
    plat::setTextColor(dc, ColorTable[colorIndex]);
    plat::textOut(dc, x, y, text, n);
}

void DrawInfoFrame(ViewCanvas& c) {
    plat::bitBlt(c.dc, 0, 0, 251, 124, nullptr, 0, 0, plat::Rop::Whiteness);
    c.picture(hbmOverlay, 249, 121, 1, 1, plat::Rop::Copy);
}

// Bar length in percent and the number shown, by gauge.
struct Gauge {
    int32_t percent, shown;
};

// m must not be zero, which RedrawBar checks first. Shield, damage and fuel arrive as a
// percentage: v 50 with m 200 shows 100. Warp arrives as the number shown: v 3 with m 9 gives 33
// percent. The rest count in tens: v 5 with m 100 shows 50 at 50 percent.
Gauge GaugeOf(int16_t i, int32_t v, int32_t m) {
    Gauge g;
    switch (i) {
        case STATUS_SHIELD:
        case STATUS_DAMAGE:
        // The product fits int32_t even at the limits of the fields: 32767 * 65535 is 2147385345.
        case STATUS_FUEL: g = {v, v * m / 100}; break;
        case STATUS_WARP: g = {v * 100 / m, v}; break;
        default: g = {v * 1000 / m, v * 10}; break;
    }
    if (g.percent > 100) g.percent = 100;
    if (g.shown > m) g.shown = m;
    return g;
}

// Shield and fuel warn when low, the others when high.
int16_t BarColor(int16_t i, int32_t p) {
    // 19 is still red, 20 to 54 are yellow, 55 and up white.
    if (i == STATUS_SHIELD || i == STATUS_FUEL) return p < 20 ? RED : p < 55 ? YELLOW : WHITE;
    // 33 is still white, 34 to 67 are yellow, 68 and up red.
    return p > 67 ? RED : p > 33 ? YELLOW : WHITE;
}

void RedrawBar(plat::Dc* dc, int16_t i) {
    const int r = 12 * i;
    const int16_t v = me.status[i];
    const uint16_t m = me.maxStatus[i];
    if (v == lastBarValue[i]) return;
    // GaugeOf would divide by zero. The value is not recorded, so later paints try the bar again
    // until there is a maximum.
    if (m == 0) {
        DebugMessage("in RedrawAllBars: me.maxStatus[%d]=%d", i, m);
        return;
    }
    const Gauge g = GaugeOf(i, v, m);
    Fill(dc, 62, 19 + r, 100, 8, BLACK);
    // One pixel per percent. The black fill before it removes a longer earlier bar, and a zero or
    // negative value leaves the track empty.
    if (g.percent > 0) Fill(dc, 62, 19 + r, g.percent, 8, BarColor(i, g.percent));
    Fill(dc, 171, 18 + r, 30, 8, BLACK);
    lastBarValue[i] = v;
    DrawNumber(dc, uint16_t(g.shown), 201, 17 + r, Align::Right, WHITE);
    if (m == lastBarMax[i]) return;
    Fill(dc, 209, 18 + r, 30, 8, BLACK);
    lastBarMax[i] = m;
    DrawNumber(dc, m, 209, 17 + r, Align::Left, WHITE);
}

void RedrawAllBars(plat::Dc* dc) {
    plat::Font* old = plat::selectFont(dc, infoFont);
    plat::setBkColor(dc, ColorTable[BLACK]);
    for (int16_t i = 0; i < STATUS_COUNT; ++i) RedrawBar(dc, i);
    if (old) plat::selectFont(dc, old);
}

void DrawCondition(ViewCanvas& c) {
    if (me.alert == lastAlert) return;
    // Recorded before the range check, so that an unknown level clears the box once and not at
    // each paint.
    lastAlert = me.alert;
    // A level without a word leaves the box empty.
    Fill(c.dc, 8, 108, 31, 13, BLACK);
    if (me.alert < 0 || me.alert >= ALERT_COLOR_COUNT) return;
    plat::setTextColor(c.dc, ColorTable[AlertColorTable[me.alert]]);
    c.picture(hbmAlert[me.alert], 31, 13, 8, 108, plat::Rop::Copy);
}

// An ON or UP lamp, drawn when its field turns non-zero and cleared when it turns zero.
void DrawLamp(ViewCanvas& c, int16_t value, int16_t bit, plat::Bitmap* word, int16_t colorIndex, int x) {
    const bool lit = infoLampBits & bit;
    if (value && !lit) {
        plat::setTextColor(c.dc, ColorTable[colorIndex]);
        c.picture(word, 13, 7, x, 110, plat::Rop::Copy);
        // The bits change together with the picture: with repair and cloak lit, 5, lighting the
        // shield gives 7, and clearing it gives 5 again. A change from one non-zero value to
        // another draws nothing.
        infoLampBits = int16_t(infoLampBits | bit);
    } else if (!value && lit) {
        Fill(c.dc, x, 110, 13, 7, BLACK);
        infoLampBits = int16_t(infoLampBits & ~bit);
    }
}

void DrawTractor(ViewCanvas& c) {
    if (me.tractor == lastTractor) return;
    lastTractor = me.tractor;
    Fill(c.dc, 147, 110, 6, 7, BLACK);
    if (me.tractor == 0) return;
    const bool tractor = me.tractor == 1;
    plat::setTextColor(c.dc, ColorTable[tractor ? RED : YELLOW]);
    c.picture(tractor ? hbmT : hbmP, 6, 7, 147, 110, plat::Rop::Copy);
}

void DrawLock(ViewCanvas& c) {
    if (me.lock == lastLock) return;
    lastLock = me.lock;
    Fill(c.dc, 165, 110, 13, 7, BLACK);
    if (me.lock == 0) return;
    plat::setTextColor(c.dc, ColorTable[WHITE]);
    c.picture(hbmOn, 13, 7, 165, 110, plat::Rop::Copy);
}

void DrawBeam(ViewCanvas& c) {
    if (me.beam == lastBeam) return;
    lastBeam = me.beam;
    Fill(c.dc, 190, 108, 10, 12, BLACK);
    // Zero has a picture here, unlike in the tractor and lock fields; values other than 0 and 1
    // leave the box black.
    if (me.beam != 0 && me.beam != 1) return;
    plat::setTextColor(c.dc, ColorTable[YELLOW]);
    c.picture(hbmBeam[me.beam], 10, 12, 190, 108, plat::Rop::Copy);
}

// The numbers go onto their cleared boxes transparent: an opaque cell is
// taller than a box and would cut into its neighbours and the frame.
void DrawArmies(plat::Dc* dc) {
    plat::Font* old = plat::selectFont(dc, infoFont);
    plat::BkMode oldMode = plat::setBkMode(dc, plat::BkMode::Transparent);
    if (me.armies != lastArmies) {
        lastArmies = me.armies;
        Fill(dc, 211, 104, 14, 8, BLACK);
        DrawNumber(dc, me.armies, 225, 103, Align::Right, me.armies > 0 ? RED : WHITE);
    }
    if (me.maxArmies != lastMaxArmies) {
        lastMaxArmies = me.maxArmies;
        Fill(dc, 231, 104, 13, 8, BLACK);
        DrawNumber(dc, me.maxArmies, 231, 103, Align::Left, me.maxArmies > 0 ? YELLOW : WHITE);
    }
    if (me.armyBoxNumber != lastArmyBoxNumber) {
        const int16_t n = me.armyBoxNumber;
        lastArmyBoxNumber = n;
        Fill(dc, 215, 113, 28, 8, BLACK);
        DrawNumber(dc, n, 227, 112, Align::Centre, n >= 100 ? RED : n >= 10 ? YELLOW : WHITE);
    }
    plat::setBkMode(dc, oldMode);
    if (old) plat::selectFont(dc, old);
}

void DrawIndicators(ViewCanvas& c) {
    plat::setBkColor(c.dc, ColorTable[BLACK]);
    DrawCondition(c);
    DrawLamp(c, me.repair, LAMP_REPAIR, hbmOn, YELLOW, 55);
    DrawLamp(c, me.shieldUp, LAMP_SHIELD, hbmUp, RED, 85);
    DrawLamp(c, me.cloaked, LAMP_CLOAK, hbmOn, YELLOW, 117);
    DrawTractor(c);
    DrawLock(c);
    DrawBeam(c);
    DrawArmies(c.dc);
}

void PaintInfo(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    {
        ViewCanvas c(plat::beginPaint(wnd, &ps));
        if (infoFullRedraw) {
            // The frame paints over the whole panel area, so it must come before the gauges and
            // indicators. It also relies on InitInfo having reset the remembered values: a value
            // still thought to be on screen would stay missing.
            DrawInfoFrame(c);
            infoFullRedraw = 0;
        }
        RedrawAllBars(c.dc);
        DrawIndicators(c);
    }
    plat::endPaint(wnd, &ps);
}

void InvalidateInfo() {
    if (infoWnd) plat::invalidate(infoWnd, nullptr, false);
}

}  // namespace

int32_t INFOWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate:
            infoWnd = wnd;
            infoRect = plat::clientRect(wnd);
            infoFont = hfntArialBold7;
            return 0;
        // InvalidateInfo tests this pointer, so requests made after the window is gone do nothing.
        case plat::MsgDestroy: infoWnd = nullptr; return 0;
        case plat::MsgPaint: PaintInfo(wnd); return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

void InitInfo() {
    for (int16_t i = 0; i < STATUS_COUNT; ++i) {
        lastBarValue[i] = kNothingDrawn;
        lastBarMax[i] = kNothingDrawn;
    }
    // Starting values for the comparisons: a field equal to its own one counts as already drawn, a
    // different one gets drawn.
    lastAlert = 3;
    infoLampBits = 0;
    lastTractor = lastLock = 100;
    lastBeam = 3;
    lastArmies = 30;
    lastMaxArmies = lastArmyBoxNumber = 100;
    infoFullRedraw = 0;
}

void ResetInfo() {
    // InitInfo clears infoFullRedraw, so the flag has to be raised after it.
    InitInfo();
    infoFullRedraw = 1;
    InvalidateInfo();
}

void GetShipInfo(int16_t shipClass) {
    // The maxima are copied only when the class changes; an invalid class leaves the earlier class
    // and maxima in place.
    if (shipClass == me.shipClass) return;
    if (shipClass < 0 || shipClass >= SHIP_CLASS_COUNT) {
        DebugMessage("in GetShipInfo:  invalid shipClass argument=%d", shipClass);
        return;
    }
    for (int16_t i = 0; i < STATUS_COUNT; ++i) me.maxStatus[i] = ShipInfoTable[shipClass][i];
    me.shipClass = shipClass;
}

void RefreshInfo() { InvalidateInfo(); }
