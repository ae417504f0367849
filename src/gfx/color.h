// The nine-colour palette, its pens and brushes, and the colour choices.
#pragma once
#include <cstdint>

#include "platform/draw.h"

constexpr int16_t COLOR_COUNT = 9;
constexpr int16_t RACE_COLOR_COUNT = 6;  // the five races and "unknown"
constexpr int16_t ALERT_COLOR_COUNT = 3;

// Colour indices.
enum : int16_t { RED = 0, GREEN, BLUE, MAGENTA, CYAN, YELLOW, WHITE, BLACK, LIGHT_GREY };

extern plat::Color ColorTable[COLOR_COUNT];
extern plat::Pen* PenTable[COLOR_COUNT];
extern plat::Pen* DashPenTable[COLOR_COUNT];
extern plat::Pen* DotPenTable[COLOR_COUNT];
extern plat::Brush* BrushTable[COLOR_COUNT];

extern int16_t RaceColorTable[RACE_COLOR_COUNT];
extern int16_t AlertColorTable[ALERT_COLOR_COUNT];
extern int16_t ExplosionColor;
extern int16_t EnemyTorpColor;
extern int16_t FriendlyTorpColor;

void CreateAllColors();
// Copies the colour choices of the options record into the colour indices;
// a choice outside 0..8 (only a damaged preference file holds one) is clamped.
void SetColors();
void DeleteAllColors();
