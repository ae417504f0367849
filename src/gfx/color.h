// The nine-colour palette, its pens and brushes, and the colour choices.
#pragma once
#include <cstdint>

#include "platform/draw.h"
// (declarations of ColorTable, PenTable, DashPenTable, DotPenTable, BrushTable,
//  RaceColorTable, AlertColorTable, ExplosionColor, EnemyTorpColor,
//  FriendlyTorpColor, CreateAllColors, SetColors, DeleteAllColors)
