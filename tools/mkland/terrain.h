// A fractal landscape made by diamond-square midpoint displacement.
#pragma once

#include <cstdint>

#include "tools/mkland/heightmap.h"

namespace mkland {

constexpr std::uint32_t kDefaultSeed = 1;
constexpr double kDefaultRoughness = 0.55;

// A landscape for `seed`: the same seed and roughness give the same bytes
// on every host. `roughness` (0..1) is the factor by which the random
// displacement shrinks each time the grid step halves: small values give
// smooth hills, 1 gives noise at every scale.
HeightMap MakeTerrain(std::uint32_t seed, double roughness);

}  // namespace mkland
