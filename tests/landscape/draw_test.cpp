// The drawing unit: lines, pixels and the retrace wait.
#include "landscape/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "tests/landscape/fixture.h"
#include "tests/support/pictures.h"

namespace landscape {
namespace {

using Point = std::pair<int, int>;

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::testing::ResetMachine();
    SetVideoMode(pc::kGraphicsMode);
  }

  // The pixels of colour 1 within a box (by default the screen); a test
  // failure when any lies outside it.
  static std::set<Point> Lit(int left = 0, int top = 0, int right = 320, int bottom = 200) {
    std::set<Point> lit;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (test::PixelOf(pc::machine.frame, x, y) == 1) lit.insert({x, y});
    const auto all = std::count(pc::machine.frame.begin(), pc::machine.frame.end(), 1);
    EXPECT_EQ(static_cast<std::size_t>(all), lit.size()) << "pixels outside the box";
    return lit;
  }
};

struct LineCase {
  int x1, y1, x2, y2;
  std::vector<Point> pixels;
};

TEST_F(Drawing, LinesOfTheRules) {
  const LineCase cases[] = {
      {7, 9, 7, 9, {{7, 9}}},  // both ends equal: one pixel
      {30, 5, 10, 5, {}},      // filled in below: x = 10..30 on row 5
      {0,
       0,
       10,
       3,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 3}}},
      {10,
       3,
       0,
       0,  // the same line from its other end
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 3}}},
      {2, 2, 6, 6, {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},  // 45 degrees: diagonal steps
      {6, 2, 2, 6, {{2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}}},  // minor step -1
      {0,
       0,
       3,
       10,  // steep: y is the major axis
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}, {2, 8}, {2, 9}, {3, 10}}},
  };
  for (LineCase line : cases) {
    if (line.pixels.empty())
      for (int x = 10; x <= 30; ++x) line.pixels.push_back({x, 5});
    SCOPED_TRACE(::testing::Message() << "(" << line.x1 << ", " << line.y1 << ") to (" << line.x2
                                      << ", " << line.y2 << ")");
    pc::machine.frame.fill(0);
    DrawLine(static_cast<std::uint16_t>(line.x1), static_cast<std::uint16_t>(line.y1),
             static_cast<std::uint16_t>(line.x2), static_cast<std::uint16_t>(line.y2), 1);
    EXPECT_EQ(Lit(), std::set<Point>(line.pixels.begin(), line.pixels.end()));
  }
}

// Every line between two points of a small grid: major length n gives
// n + 1 pixels, and after k steps from the end with the smaller major
// coordinate the minor one has moved by floor(k * minor / major).
TEST_F(Drawing, EveryLineOfASmallGridFollowsTheFloorRule) {
  constexpr int kSide = 7;
  for (int a = 0; a < kSide * kSide; ++a) {
    for (int b = 0; b < kSide * kSide; ++b) {
      Point from{a % kSide + 20, a / kSide + 30};
      Point to{b % kSide + 20, b / kSide + 30};
      const bool steep = std::abs(to.second - from.second) > std::abs(to.first - from.first);
      auto major = [&](Point p) { return steep ? p.second : p.first; };
      auto minor = [&](Point p) { return steep ? p.first : p.second; };
      if (major(from) > major(to)) std::swap(from, to);
      const int majorLength = major(to) - major(from);
      const int minorLength = std::abs(minor(to) - minor(from));
      const int step = minor(to) > minor(from) ? 1 : -1;
      std::set<Point> expected;
      for (int k = 0; k <= majorLength; ++k) {
        const int moved = majorLength == 0 ? 0 : k * minorLength / majorLength;
        const int m = major(from) + k;
        const int n = minor(from) + step * moved;
        expected.insert(steep ? Point{n, m} : Point{m, n});
      }
      pc::machine.frame.fill(0);
      DrawLine(static_cast<std::uint16_t>(from.first), static_cast<std::uint16_t>(from.second),
               static_cast<std::uint16_t>(to.first), static_cast<std::uint16_t>(to.second), 1);
      ASSERT_EQ(Lit(10, 20, 40, 50), expected) << "(" << from.first << ", " << from.second
                                               << ") to (" << to.first << ", " << to.second << ")";
    }
  }
}

TEST_F(Drawing, PutPixelPlacesByTheOffsetFormulaAndDropsWhatLiesPastTheScreen) {
  PutPixel(10, 3, 9);
  EXPECT_EQ(test::PixelOf(pc::machine.frame, 10, 3), 9);
  PutPixel(320, 4, 8);  // the plain formula runs on into the next row
  EXPECT_EQ(test::PixelOf(pc::machine.frame, 0, 5), 8);
  const auto before = pc::machine.frame;
  PutPixel(5, 200, 7);  // offsets 64000 and beyond are no pixel
  PutPixel(319, 201, 7);
  EXPECT_TRUE(testsupport::SameFrame(pc::machine.frame, before, "after pixels past the screen"));
}

// Each wait ends just after the start of the next refresh period, once per
// refresh, also when it is called during a retrace.
TEST_F(Drawing, WaitRetraceReturnsOncePerRefresh) {
  for (std::int64_t n = 1; n <= 3; ++n) {
    WaitRetrace();
    EXPECT_EQ(pc::machine.refreshes, n);
    EXPECT_GE(pc::machine.time, pc::PeriodStart(n));
    EXPECT_LT(pc::machine.time, pc::PeriodStart(n) + 10000);
  }
}

TEST_F(Drawing, WaitRetraceCalledDuringARetraceEndsWithIt) {
  pc::testing::ResetMachine();
  // The first refresh n with a whole millisecond inside its retrace.
  std::int64_t n = 1;
  std::int64_t ms = 0;
  for (;; ++n) {
    ms = (pc::RetraceStart(n) + 999999) / 1000000;
    if (ms * 1000000 < pc::PeriodStart(n)) break;
  }
  pc::Delay(static_cast<std::uint16_t>(ms));
  ASSERT_EQ(pc::machine.refreshes, n);
  WaitRetrace();
  EXPECT_EQ(pc::machine.refreshes, n);
  EXPECT_GE(pc::machine.time, pc::PeriodStart(n));
  EXPECT_LT(pc::machine.time, pc::PeriodStart(n) + 10000);
}

}  // namespace
}  // namespace landscape
