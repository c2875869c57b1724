// Relief projection, the relief pass and the flight's schedule.
#include "landscape/relief.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>

#include "landscape/intro.h"
#include "landscape/landscape.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "tests/landscape/fixture.h"

namespace landscape {
namespace {

struct ProjectionCase {
  int row, column, height;
  std::int32_t worldX, worldY, worldZ;
  int screenX, screenY;
};

TEST(ProjectPoint, NearRowAtScaleOneFarRowNarrowerAndHigher) {
  const ProjectionCase cases[] = {
      {1, 1, 0, -160, 170, -160, 0, 170},  // near row: scale 1
      {1, 40, 0, 152, 170, -160, 312, 170},
      {1, 1, 255, -160, 43, -160, 0, 43},  // the highest point lifts to row 43
      {1, 20, 101, -8, 120, -160, 152, 120},
      {40, 1, 0, -160, 170, 152, 88, 76},  // far row: scale 256/568
      {40, 40, 255, 152, 43, 152, 228, 19},
      {40, 2, 0, -152, 170, 152, 92, 76},  // -68.5 truncates toward the centre
      {21, 5, 200, -128, 70, 0, 82, 43},   // depth 416
  };
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "row " << c.row << " column " << c.column << " height " << c.height);
    ProjectPoint(c.row, c.column, static_cast<std::uint8_t>(c.height));
    const ReliefPoint& point = GridPoint(c.row, c.column);
    EXPECT_EQ(point.worldX, c.worldX);
    EXPECT_EQ(point.worldY, c.worldY);
    EXPECT_EQ(point.worldZ, c.worldZ);
    EXPECT_EQ(point.screenX, c.screenX);
    EXPECT_EQ(point.screenY, c.screenY);
  }
}

// A pass over a map of one height, on a fresh screen.
struct UniformPassCase {
  int height, sink;
  int colour;             // of every plotted point, after the sink
  int topRow, bottomRow;  // of the lit pixels (none when colour is 0)
};

TEST(DrawRelief, UniformMapsAndSinks) {
  const UniformPassCase cases[] = {
      {0, 0, 0, 0, 0},        // nothing visible
      {255, 0, 255, 19, 43},  // a flat white sheet at worldY 43
      {200, 1, 199, 32, 71},  // height 199: worldY 71, far row 71 * 256 / 568 = 32
      {1, 1, 0, 0, 0},        // height 1 vanishes in the first sinking pass
      {1, 3, 0, 0, 0},        // a sink past the height gives 0, never wraps
      {255, 255, 0, 0, 0},
  };
  for (const UniformPassCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "height " << c.height << " sink " << c.sink);
    pc::testing::ResetMachine();
    ResetLandscape();
    pc::SetVideoMode(pc::kGraphicsMode);
    test::InstallMap(test::Map(kMapSize, static_cast<std::uint8_t>(c.height)));
    DrawRelief(2, 2, static_cast<std::uint8_t>(c.sink), true);
    int top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int pixel = test::PixelOf(pc::machine.frame, x, y);
        if (pixel == 0) continue;
        EXPECT_EQ(pixel, c.colour) << x << ", " << y;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (c.colour == 0) {
      EXPECT_EQ(bottom, -1) << "something is lit";
    } else {
      EXPECT_EQ(top, c.topRow);
      EXPECT_EQ(bottom, c.bottomRow);
    }
    const int reduced = c.height >= c.sink ? c.height - c.sink : 0;
    EXPECT_EQ(GridPoint(7, 9).worldY, 170 - reduced / 2);
    EXPECT_EQ(GridPoint(7, 9).screenOffset,
              GridPoint(7, 9).screenY * 320 + GridPoint(7, 9).screenX);
  }
}

// Each point erases its own previous pixel just before it draws, even one
// that a point drawn earlier in the same pass has just covered.
TEST(DrawRelief, ErasesOnlyEachPointsOwnLastPixel) {
  pc::testing::ResetMachine();
  ResetLandscape();
  pc::SetVideoMode(pc::kGraphicsMode);
  test::InstallMap(test::Map(kMapSize, 100));
  pc::machine.frame.fill(7);
  // Point (1, 1), drawn late in the pass, drew last where point (40, 1),
  // drawn early, now lands: its erase leaves a hole there.
  ProjectPoint(40, 1, 100);
  GridPoint(1, 1).screenOffset =
      static_cast<std::uint16_t>(GridPoint(40, 1).screenY * 320 + GridPoint(40, 1).screenX);
  const int farX = GridPoint(40, 1).screenX, farY = GridPoint(40, 1).screenY;
  DrawRelief(0, 0, 0, true);
  EXPECT_EQ(test::PixelOf(pc::machine.frame, farX, farY), 0) << "the hole stays until next pass";
  EXPECT_EQ(test::PixelOf(pc::machine.frame, 0, GridPoint(1, 1).screenY), 100);
  EXPECT_EQ(test::PixelOf(pc::machine.frame, 0, 0), 0);  // every other point's offset was 0
  EXPECT_EQ(test::PixelOf(pc::machine.frame, 319, 199), 7);
}

// What each refresh of a flight shows: the frame count and its window.
struct FlightLog {
  std::map<std::int32_t, std::pair<int, int>> firstWindow;
  std::map<std::int32_t, std::pair<int, int>> lastWindow;
  std::map<std::int32_t, int> refreshes;
};
FlightLog flightLog;

MorphTable morphTable;

void FlyOverFlatMap() {
  test::InstallMap({});
  MorphPoints = &morphTable;
  FlyRelief();
}

TEST(FlyRelief, WindowBouncesAndBurstsFollowTheFrameCount) {
  flightLog = {};
  test::Watch watch([](const pc::Machine&) {
    if (frameCount == 0) return;
    flightLog.firstWindow.try_emplace(frameCount, windowLeft, windowTop);
    flightLog.lastWindow[frameCount] = {windowLeft, windowTop};
    ++flightLog.refreshes[frameCount];
  });
  // About 600 frames and two bursts of some 3 s each.
  EXPECT_EQ(test::RunHeadless(FlyOverFlatMap, &watch, {"--keys=15"}), 0);
  ASSERT_GE(frameCount, 500);
  ASSERT_EQ(static_cast<std::int32_t>(flightLog.refreshes.size()), frameCount);

  struct WindowAfter {
    std::int32_t frame;
    int left, top;
  };
  const WindowAfter windows[] = {
      {1, 2, 2},      {158, 159, 159}, {159, 160, 158}, {278, 279, 39},
      {279, 278, 38}, {316, 241, 1},   {317, 240, 2},
  };
  for (const WindowAfter& w : windows)
    EXPECT_EQ(flightLog.lastWindow[w.frame], std::make_pair(w.left, w.top)) << "frame " << w.frame;
  // One pass per refresh, except on the frames of a burst, which show the
  // window of the frame before while the burst runs.
  for (const auto& [frame, count] : flightLog.refreshes) {
    if (frame == 150 || frame == 450) {
      EXPECT_GT(count, 150) << "a burst at frame " << frame;
    } else {
      EXPECT_EQ(count, 1) << "frame " << frame;
    }
  }
  EXPECT_EQ(flightLog.firstWindow[150], std::make_pair(150, 150));
  EXPECT_EQ(flightLog.firstWindow[450], std::make_pair(108, 134));
  EXPECT_EQ(flightLog.lastWindow[150], std::make_pair(151, 151));
}

TEST(FlyRelief, AKeyWaitingBeforeTheFlightEndsItAfterOnePass) {
  EXPECT_EQ(test::RunHeadless(FlyOverFlatMap, nullptr, {"--keys=0"}), 0);
  EXPECT_EQ(frameCount, 1);
  EXPECT_EQ(windowLeft, 2);
  EXPECT_EQ(windowTop, 2);
  EXPECT_EQ(pc::machine.keys.Count(), 1);  // left waiting
}

}  // namespace
}  // namespace landscape
