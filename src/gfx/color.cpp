// The palette and the objects made from it, created once and shared.
#include "gfx/color.h"

#include "settings/options.h"
#include "text/debug.h"

// These tables start out zeroed. CreateAllColors fills them and DeleteAllColors releases the pens
// and brushes, so drawing code may use the handles only between those two calls.
plat::Color ColorTable[COLOR_COUNT];
plat::Pen* PenTable[COLOR_COUNT];
plat::Pen* DashPenTable[COLOR_COUNT];
plat::Pen* DotPenTable[COLOR_COUNT];
plat::Brush* BrushTable[COLOR_COUNT];

int16_t RaceColorTable[RACE_COLOR_COUNT];
int16_t AlertColorTable[ALERT_COLOR_COUNT];
int16_t ExplosionColor;
int16_t EnemyTorpColor;
int16_t FriendlyTorpColor;

namespace {

constexpr plat::Color kPalette[COLOR_COUNT] = {
    plat::rgb(255, 0, 0),   plat::rgb(0, 255, 0),     plat::rgb(0, 0, 255),
    plat::rgb(255, 0, 255), plat::rgb(0, 255, 255),   plat::rgb(255, 255, 0),
    plat::rgb(255, 255, 255), plat::rgb(0, 0, 0),     plat::rgb(192, 192, 192),
};

constexpr int16_t kAlertColors[ALERT_COLOR_COUNT] = {RED, YELLOW, GREEN};

// Takes its colours from ColorTable, which must be filled first; from a table still zeroed, all
// nine pens would get the same colour.
void CreatePens(plat::Pen** table, plat::PenStyle style) {
    for (int16_t i = 0; i < COLOR_COUNT; ++i) table[i] = plat::createPen(style, 0, ColorTable[i]);
}

void DeletePens(plat::Pen** table) {
    for (int16_t i = 0; i < COLOR_COUNT; ++i) {
        plat::deletePen(table[i]);
        table[i] = nullptr;
    }
}

// Every colour index is used to index the tables above, so it must stay in 0..8.
int16_t ColorChoice(int16_t slot) {
    // Only the value read is checked, so slot itself must be a valid index of options.colors.
    int16_t c = options.colors[slot];
    if (c >= 0 && c < COLOR_COUNT) return c;
    DebugMessage("in SetColors:  colors[%d]=%d out of range", slot, c);
    // Clamps to the nearer end: -3 becomes 0 and 12 becomes 8.
    return c < 0 ? 0 : COLOR_COUNT - 1;
}

}  // namespace

void CreateAllColors() {
    for (int16_t i = 0; i < COLOR_COUNT; ++i) ColorTable[i] = kPalette[i];
    CreatePens(PenTable, plat::PenStyle::Solid);
    CreatePens(DashPenTable, plat::PenStyle::Dash);
    CreatePens(DotPenTable, plat::PenStyle::Dot);
    for (int16_t i = 0; i < COLOR_COUNT; ++i) BrushTable[i] = plat::createSolidBrush(ColorTable[i]);
}

// Changes indices only and creates no pens or brushes, so it can run again whenever the options
// change.
void SetColors() {
    EnemyTorpColor = ColorChoice(COLOR_ENEMY_TORP);
    FriendlyTorpColor = ColorChoice(COLOR_FRIENDLY_TORP);
    ExplosionColor = ColorChoice(COLOR_EXPLOSION);
    // Relies on the six race slots following one another in options.colors, starting at
    // COLOR_FEDERATION.
    for (int16_t i = 0; i < RACE_COLOR_COUNT; ++i) RaceColorTable[i] = ColorChoice(int16_t(COLOR_FEDERATION + i));
    // Alert colours are fixed and do not come from the options.
    for (int16_t i = 0; i < ALERT_COLOR_COUNT; ++i) AlertColorTable[i] = kAlertColors[i];
}

void DeleteAllColors() {
    DeletePens(PenTable);
    DeletePens(DashPenTable);
    DeletePens(DotPenTable);
    for (int16_t i = 0; i < COLOR_COUNT; ++i) {
        plat::deleteBrush(BrushTable[i]);
        BrushTable[i] = nullptr;
    }
}
