// The intro: the grey map, the wipe to its corner, and the morph of that
// corner onto the relief while the colours fade in.
#pragma once

#include <array>
#include <cstdint>

#include "landscape/relief.h"

namespace landscape {

// Where a moving point was drawn last (the intro's morph, the tile burst).
struct MorphPoint {
  std::int32_t drawnX;
  std::int32_t drawnY;
};

using MorphTable = std::array<std::array<MorphPoint, kGridSize>, kGridSize>;

// Allocated by RunIntro; rows and columns count from 1: use Morph(row, column).
extern MorphTable* MorphPoints;

inline MorphPoint& Morph(int row, int column) { return (*MorphPoints)[row - 1][column - 1]; }

// Leaves the relief of window (0, 0) on the screen in BasePalette, with
// MorphPoints and ReliefGrid on the positions it drew last.
void RunIntro();

}  // namespace landscape
