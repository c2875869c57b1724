// The fractal landscape: reproducible, spread over the palette's bands,
// and shaped like ground rather than noise.
#include "tools/mkland/terrain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace mkland {
namespace {

struct TerrainCase {
  std::uint32_t seed;
  double roughness;
};

void PrintTo(const TerrainCase& c, std::ostream* out) {
  *out << "seed " << c.seed << ", roughness " << c.roughness;
}

class TerrainTest : public testing::TestWithParam<TerrainCase> {};

TEST_P(TerrainTest, HeightsSpreadOverWaterLandAndPeaks) {
  const HeightMap map = MakeTerrain(GetParam().seed, GetParam().roughness);
  int zero = 0, water = 0, land = 0, peaks = 0;
  for (const std::uint8_t h : map) {
    if (h == 0) {
      ++zero;
    } else if (h < kFirstLand) {
      ++water;
    } else if (h < kFirstPeak) {
      ++land;
    } else {
      ++peaks;
    }
  }
  EXPECT_EQ(zero, 0);
  EXPECT_GT(water, 0.05 * kMapSize);
  EXPECT_GT(land, 0.6 * kMapSize);
  EXPECT_GT(peaks, 0.01 * kMapSize);
  EXPECT_LT(peaks, water);
}

// Each band's whole range is used: the shore and the snow line are reached.
TEST_P(TerrainTest, BandsReachTheirEnds) {
  const HeightMap map = MakeTerrain(GetParam().seed, GetParam().roughness);
  bool seen[256] = {};
  for (const std::uint8_t h : map) seen[h] = true;
  for (const int h : {kFirstWater, kFirstLand - 1, kFirstLand, kFirstPeak - 1, kFirstPeak, 255}) {
    EXPECT_TRUE(seen[h]) << "height " << h;
  }
}

// Ground, not noise: neighbouring cells differ little on average (noise of
// the same spread would differ by some 80).
TEST_P(TerrainTest, NeighboursAreClose) {
  const HeightMap map = MakeTerrain(GetParam().seed, GetParam().roughness);
  long difference = 0;
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x + 1 < kMapWidth; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * kMapWidth + x);
      difference += std::abs(map[at] - map[at + 1]);
    }
  }
  EXPECT_LT(static_cast<double>(difference) / (kMapHeight * (kMapWidth - 1)), 20.0);
}

INSTANTIATE_TEST_SUITE_P(SeedsAndRoughness, TerrainTest,
                         testing::Values(TerrainCase{kDefaultSeed, kDefaultRoughness},
                                         TerrainCase{0, 0.3}, TerrainCase{2, 0.55},
                                         TerrainCase{77, 0.7}, TerrainCase{4294967295u, 0.6}));

TEST(Terrain, SameSeedSameBytesOtherSeedOtherBytes) {
  EXPECT_EQ(MakeTerrain(5, 0.55), MakeTerrain(5, 0.55));
  EXPECT_NE(MakeTerrain(5, 0.55), MakeTerrain(6, 0.55));
  EXPECT_NE(MakeTerrain(5, 0.55), MakeTerrain(5, 0.65));
}

TEST(Terrain, RougherIsRougher) {
  const auto roughness = [](double r) {
    const HeightMap map = MakeTerrain(3, r);
    long difference = 0;
    for (std::size_t at = 0; at + 1 < kMapSize; ++at) difference += std::abs(map[at] - map[at + 1]);
    return difference;
  };
  EXPECT_LT(roughness(0.4), roughness(0.55));
  EXPECT_LT(roughness(0.55), roughness(0.8));
}

// The default map is the same file on every host and in every build: its
// bytes come only from fixed-width integer arithmetic. (FNV-1a digest.)
TEST(Terrain, DefaultMapIsStable) {
  std::uint64_t digest = 14695981039346656037u;
  for (const std::uint8_t h : MakeTerrain(kDefaultSeed, kDefaultRoughness)) {
    digest = (digest ^ h) * 1099511628211u;
  }
  EXPECT_EQ(digest, 16300902002937124231u);
}

}  // namespace
}  // namespace mkland
