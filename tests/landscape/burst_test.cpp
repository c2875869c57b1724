// The tile burst of frame 150: the paths of the points, the flat tile,
// and the relief left as it was.
#include "landscape/burst.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "landscape/draw.h"
#include "landscape/intro.h"
#include "landscape/landscape.h"
#include "landscape/relief.h"
#include "landscape/tables.h"
#include "tests/landscape/fixture.h"
#include "tests/support/pictures.h"

namespace landscape {
namespace {

using test::Frame;
using test::Position;

// Where tile points (40, 1) and (40, 40) were drawn last, as each refresh
// showed them, equal neighbours merged, with the picture of the first
// refresh of each.
struct Seen {
  std::pair<Position, Position> points;
  Frame frame;
};
std::vector<Seen> paths;
bool bursting = false;
bool gridUnchanged = false;
bool endsOnRelief = false;
std::int64_t burstTime = 0;

MorphTable morphTable;

// The map with height 0 at grid point (1, 1) of window (150, 150).
test::Map BurstMap() {
  test::Map map = test::FixtureMap();
  map[151 * 320 + 151] = 0;
  return map;
}

bool SamePoint(const ReliefPoint& a, const ReliefPoint& b) {
  return a.worldX == b.worldX && a.worldY == b.worldY && a.worldZ == b.worldZ &&
         a.screenX == b.screenX && a.screenY == b.screenY && a.screenOffset == b.screenOffset;
}

void BurstAfterFrame149() {
  SetVideoMode(pc::kGraphicsMode);
  test::InstallMap(BurstMap());
  LoadBasePalette();
  MorphPoints = &morphTable;
  // As the intro leaves them: the relief of window (0, 0).
  DrawRelief(0, 0, 0, false);
  for (int r = 1; r <= kGridSize; ++r)
    for (int c = 1; c <= kGridSize; ++c)
      Morph(r, c) = {GridPoint(r, c).screenX, GridPoint(r, c).screenY};
  DrawRelief(150, 150, 0, true);  // the pass of frame 149
  const auto grid = ReliefGrid;
  const std::int64_t start = pc::machine.time;
  bursting = true;
  TileBurst(150, 150);
  burstTime = pc::machine.time - start;
  WaitRetrace();  // the refresh that shows the last pass
  bursting = false;
  gridUnchanged = true;
  for (int r = 0; r < kGridSize; ++r)
    for (int c = 0; c < kGridSize; ++c)
      gridUnchanged = gridUnchanged && SamePoint(ReliefGrid[r][c], grid[r][c]);
  endsOnRelief = true;
  for (int i = 1; i <= kGridSize; ++i) {
    for (int j = 1; j <= kGridSize; ++j) {
      const ReliefPoint& point = GridPoint(41 - i, j);
      endsOnRelief = endsOnRelief && Morph(i, j).drawnX == point.screenX &&
                     Morph(i, j).drawnY == point.screenY;
    }
  }
}

class Burst : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    paths.clear();
    test::Watch watch([](const pc::Machine& machine) {
      if (!bursting) return;
      const auto& near1 = Morph(40, 1);
      const auto& near40 = Morph(40, 40);
      const std::pair<Position, Position> now = {{near1.drawnX, near1.drawnY},
                                                 {near40.drawnX, near40.drawnY}};
      if (paths.empty() || paths.back().points != now) paths.push_back({now, machine.frame});
    });
    ASSERT_EQ(test::RunHeadless(BurstAfterFrame149, &watch), 0);
  }
};

// paths[0] holds the intro's positions; then t = 0..50, 51, 50..0.
std::size_t AtStep(int t, bool back = false) {
  return static_cast<std::size_t>(back ? 1 + 51 + (51 - t) : 1 + t);
}

TEST_F(Burst, PointsTravelOutPastTheTileAndBack) {
  ASSERT_EQ(paths.size(), 1u + 103u);
  struct Step {
    int t;
    Position near1;
    int near40X;
  };
  const Step steps[] = {
      {0, {0, 170}, 312}, {25, {75, 180}, 251}, {50, {151, 190}, 190}, {51, {154, 190}, 188}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.t);
    EXPECT_EQ(paths[AtStep(step.t)].points.first, step.near1);
    EXPECT_EQ(paths[AtStep(step.t)].points.second.x, step.near40X);
    EXPECT_EQ(paths[AtStep(step.t, true)].points, paths[AtStep(step.t)].points);
  }
  EXPECT_TRUE(endsOnRelief);
  EXPECT_TRUE(gridUnchanged);
  // 103 refreshes and the pause of 1.5 s, to the emulated nanosecond.
  EXPECT_EQ(burstTime, 2'959'401'000);
}

// The first picture with every point on its flat position: the whole
// tile, drawn at the turn, during the pause.
TEST_F(Burst, FlatTileShowsThePatchUpsideDownAtItsPlace) {
  ASSERT_GT(paths.size(), AtStep(50));
  const Frame& tile = paths[AtStep(50)].frame;
  const test::Map map = BurstMap();
  for (int i = 1; i <= kGridSize; ++i)
    for (int j = 1; j <= kGridSize; ++j)
      ASSERT_EQ(test::PixelOf(tile, 150 + j, 150 + i), map[(150 + 41 - i) * 320 + 150 + j])
          << "tile point " << i << ", " << j;
}

// Every pass against the rules: far rows first, each point erasing its own
// last pixel, the tile drawn whole after the pass at 50.
TEST_F(Burst, PicturesPassByPass) {
  ASSERT_EQ(paths.size(), 1u + 103u);
  const test::Map map = BurstMap();
  Frame picture = paths[0].frame;
  std::array<std::array<Position, 41>, 41> drawn;
  for (int r = 1; r <= 40; ++r)
    for (int c = 1; c <= 40; ++c) {
      drawn[r][c] = test::Project(r, c, map[r * 320 + c]);
    }
  auto colour = [&](int i, int j) { return map[(150 + 41 - i) * 320 + 150 + j]; };
  for (std::size_t pass = 0; pass < 103; ++pass) {
    const int t = pass <= 51 ? static_cast<int>(pass) : 102 - static_cast<int>(pass);
    for (int i = 1; i <= 40; ++i) {
      for (int j = 1; j <= 40; ++j) {
        const Position s = test::Project(41 - i, j, colour(i, j));
        picture[drawn[i][j].Offset()] = 0;
        drawn[i][j] = {s.x + (150 + j - s.x) * t / 50, s.y + (150 + i - s.y) * t / 50};
        picture[drawn[i][j].Offset()] = colour(i, j);
      }
    }
    if (pass == 50)
      for (int i = 1; i <= 40; ++i)
        for (int j = 1; j <= 40; ++j) picture[(150 + i) * 320 + 150 + j] = colour(i, j);
    ASSERT_TRUE(testsupport::SameFrame(
        paths[1 + pass].frame, picture,
        "pass " + std::to_string(pass) + ", t = " + std::to_string(t), BasePalette));
  }
}

}  // namespace
}  // namespace landscape
