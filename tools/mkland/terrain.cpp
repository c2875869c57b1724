#include "tools/mkland/terrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mkland {
namespace {

// The fractal grows on a 512x256 grid that wraps at its edges (so every
// point has four neighbours at every step) and is then cropped to the map.
constexpr int kGridWidth = 512;
constexpr int kGridHeight = 256;
constexpr int kFirstStep = 256;

// The displacement of the first step: large enough that the smallest
// steps keep some integer resolution at low roughness.
constexpr std::int64_t kFirstAmplitude = 1 << 24;

// Shares of the map below the land and above it, so that every map shows
// some water and some peaks whatever its seed.
constexpr double kWaterShare = 0.15;
constexpr double kPeakShare = 0.05;

// SplitMix64: a few lines of fixed 64-bit arithmetic, so that a seed means
// the same landscape everywhere.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}

  // A uniform integer from -amplitude to amplitude.
  std::int64_t Displacement(std::int64_t amplitude) {
    const auto span = static_cast<std::uint64_t>(2 * amplitude + 1);
    return static_cast<std::int64_t>(Next() % span) - amplitude;
  }

 private:
  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  std::uint64_t state_;
};

class Grid {
 public:
  Grid() : cells_(kGridWidth * kGridHeight) {}

  std::int64_t& At(int x, int y) {
    return cells_[static_cast<std::size_t>((y & (kGridHeight - 1)) * kGridWidth +
                                           (x & (kGridWidth - 1)))];
  }

 private:
  std::vector<std::int64_t> cells_;
};

// Diamond step: the centre of each square of side `step` from its corners.
void DiamondStep(Grid& grid, int step, std::int64_t amplitude, Random& random) {
  const int half = step / 2;
  for (int y = half; y < kGridHeight; y += step) {
    for (int x = half; x < kGridWidth; x += step) {
      const std::int64_t sum = grid.At(x - half, y - half) + grid.At(x + half, y - half) +
                               grid.At(x - half, y + half) + grid.At(x + half, y + half);
      grid.At(x, y) = sum / 4 + random.Displacement(amplitude);
    }
  }
}

// Square step: the midpoint of each edge from its four neighbours at
// distance step / 2 (two corners, two centres).
void SquareStep(Grid& grid, int step, std::int64_t amplitude, Random& random) {
  const int half = step / 2;
  for (int y = 0; y < kGridHeight; y += half) {
    for (int x = (y / half) % 2 == 0 ? half : 0; x < kGridWidth; x += step) {
      const std::int64_t sum =
          grid.At(x - half, y) + grid.At(x + half, y) + grid.At(x, y - half) + grid.At(x, y + half);
      grid.At(x, y) = sum / 4 + random.Displacement(amplitude);
    }
  }
}

Grid Fractal(std::uint32_t seed, double roughness) {
  Grid grid;
  Random random(seed);
  std::int64_t amplitude = kFirstAmplitude;
  for (int x = 0; x < kGridWidth; x += kFirstStep) grid.At(x, 0) = random.Displacement(amplitude);
  for (int step = kFirstStep; step > 1; step /= 2) {
    DiamondStep(grid, step, amplitude, random);
    SquareStep(grid, step, amplitude, random);
    amplitude = std::llround(static_cast<double>(amplitude) * roughness);
  }
  return grid;
}

// Maps `value` in [low, high) linearly onto [first, first + count).
std::uint8_t Band(std::int64_t value, std::int64_t low, std::int64_t high, int first, int count) {
  return static_cast<std::uint8_t>(first + (value - low) * count / (high - low));
}

// Spreads the fractal's values over the palette: the lowest share becomes
// water, the highest share peaks, the rest land, each band linear in the
// fractal's own height so the shape of the terrain is kept.
HeightMap Spread(const std::vector<std::int64_t>& values) {
  std::vector<std::int64_t> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const std::int64_t lowest = sorted.front();
  const std::int64_t land = sorted[static_cast<std::size_t>(kWaterShare * kMapSize)];
  const std::int64_t peak = sorted[static_cast<std::size_t>((1.0 - kPeakShare) * kMapSize)];
  const std::int64_t highest = sorted.back();
  HeightMap map{};
  for (std::size_t i = 0; i < kMapSize; ++i) {
    const std::int64_t v = values[i];
    if (v < land) {
      map[i] = Band(v, lowest, land, kFirstWater, kFirstLand - kFirstWater);
    } else if (v < peak) {
      map[i] = Band(v, land, peak, kFirstLand, kFirstPeak - kFirstLand);
    } else {
      map[i] = Band(v, peak, highest + 1, kFirstPeak, 256 - kFirstPeak);
    }
  }
  return map;
}

}  // namespace

HeightMap MakeTerrain(std::uint32_t seed, double roughness) {
  Grid grid = Fractal(seed, roughness);
  std::vector<std::int64_t> values(kMapSize);
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x)
      values[static_cast<std::size_t>(y * kMapWidth + x)] = grid.At(x, y);
  }
  return Spread(values);
}

}  // namespace mkland
