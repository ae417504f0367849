// A tactical frame as in play, shared by the screen benchmark and loopmeter:
// 20 ships and 40 torpedoes in the view, each moving a few pixels a frame,
// back and forth.
#pragma once
#include <cstdint>

#include "protocol/data.h"
#include "settings/options.h"
#include "views/tactical.h"

namespace benchscreen {

inline int16_t spread(int i, int mod) { return int16_t(20 + (i * 37) % mod); }

inline void PlaceShipsAndTorpedoes(int frame) {
    int step = frame % 16 < 8 ? frame % 8 : 8 - frame % 8;
    options.tacticalFlags[5] = 0;
    TacPlanetCount = TacExplodCount = TacLineCount = 0;
    TacShipCount = 20;
    for (int16_t i = 0; i < 20; ++i)
        TacShipTable[i] = TacShip{int16_t(spread(i * 13, 300) + step * (i % 3 + 1)),
                                  int16_t(spread(i * 17, 300) + step * (i % 2 + 1)), 0x20,
                                  int16_t((i * 29) % SHIP_PICTURES), i};
    TacTorpCount = 40;
    for (int16_t i = 0; i < 40; ++i)
        TacTorpTable[i] = TacTorp{int16_t(spread(i * 5, 300) + step * 4), int16_t(spread(i * 11, 300) + step * 3),
                                  int16_t(i % 2), int16_t(i % 3 == 0)};
}

}  // namespace benchscreen
