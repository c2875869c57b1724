#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "tests/memorial/fixture.h"

namespace memorial::test {
namespace {

std::uint8_t Sprite(int frame, int x, int y) { return ChomperStrip[320 * y + 24 * frame + x + 1]; }

TEST(ChomperStrip, SixFramesOfOneBuild) {
  for (int y = 0; y < 19; ++y) {
    for (int c : {0, 1, 146, 200, 319}) EXPECT_EQ(ChomperStrip[320 * y + c], 0) << c << "," << y;
    for (int f = 0; f < 6; ++f) {
      EXPECT_EQ(Sprite(f, 1, y), 22) << "the rear wipes every row, frame " << f;
      for (int x = 1; x <= 24 && f != 1; ++x) {
        EXPECT_EQ(Sprite(f, x, y), Sprite(f, x, 18 - y)) << "frame " << f << " is symmetric";
      }
    }
  }
  // The middle row of the widest mouth: 1 black, 10 yellow, 13 black.
  std::vector<std::uint8_t> row;
  for (int x = 1; x <= 24; ++x) row.push_back(Sprite(0, x, 9));
  std::vector<std::uint8_t> expected(24, 22);
  std::fill(expected.begin() + 1, expected.begin() + 11, std::uint8_t{21});
  EXPECT_EQ(row, expected);
  // Frame 5 is shut; frame 1 is lopsided by one mouth pixel in column 24.
  for (int x = 2; x <= 23; ++x) EXPECT_EQ(Sprite(5, x, 9), 21);
  EXPECT_EQ(Sprite(1, 24, 6), 22);
  EXPECT_EQ(Sprite(1, 24, 12), 0);
  EXPECT_EQ(Sprite(0, 24, 6), 0);
}

// The frame drawn in each step, read before the step.
std::vector<int> FramesDrawn() {
  std::vector<int> frames;
  StartParade();
  do {
    frames.push_back(chomperFrame);
  } while (!ParadeStep());
  return frames;
}

TEST(Parade, FramesPingPongHeldThreeStepsEach) {
  FreshGraphicsMachine();
  const std::vector<int> frames = FramesDrawn();
  ASSERT_EQ(frames.size(), 320u);
  const std::vector<int> firstThirty = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4,
                                        5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1};
  EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 30), firstThirty);
  for (std::size_t s = 30; s < 320; ++s) ASSERT_EQ(frames[s], frames[s - 30]) << "step " << s + 1;
  EXPECT_EQ(std::vector<int>(frames.begin() + 315, frames.end()),
            (std::vector<int>{5, 5, 5, 4, 4}));
}

// Columns of row `row` that hold a colour other than `background`.
std::vector<int> Touched(int row, std::uint8_t background) {
  std::vector<int> columns;
  for (int x = 0; x < 320; ++x)
    if (Pixel(x, row) != background) columns.push_back(x);
  return columns;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> columns;
  for (int x = first; x <= last; ++x) columns.push_back(x);
  return columns;
}

// Step 1: the chompers are whole at the edges and no left-moving pixel
// strays into a neighbouring row; step 320: only sprite column 1 is left.
TEST(Parade, EntersWholeAndLeavesColumnByColumn) {
  FreshGraphicsMachine();
  pc::machine.frame.fill(5);
  StartParade();
  ParadeStep();
  EXPECT_EQ(Touched(9, 5), Range(0, 23));      // band 1
  EXPECT_EQ(Touched(27, 5), Range(296, 319));  // band 2
  EXPECT_EQ(Touched(189, 5), Range(0, 23));    // band 11
  EXPECT_EQ(Touched(199, 5), std::vector<int>{});
  EXPECT_EQ(Touched(19, 5), Range(301, 319)) << "band 2's row 1: nothing at column 0";
  while (paradeStep < 319) ParadeStep();
  pc::machine.frame.fill(5);
  EXPECT_TRUE(ParadeStep());
  for (int y = 0; y <= 198; ++y) {
    const bool right = y % 36 <= 18;
    const bool left = y >= 18 && y <= 180 && (y - 18) % 36 <= 18;
    std::vector<int> expected;
    if (left) expected.push_back(0);
    if (right) expected.push_back(319);
    EXPECT_EQ(Touched(y, 5), expected) << "row " << y;
  }
}

// Where the two directions cross on a shared row, the left-moving pixel
// stays: its pass comes second.
TEST(Parade, LeftMovingPassDrawsLast) {
  FreshGraphicsMachine();
  StartParade();
  while (paradeStep < 150) ParadeStep();
  EXPECT_EQ(Pixel(155, 18), 21);  // right-moving rear, left-moving body
  EXPECT_EQ(Pixel(164, 18), 22);  // right-moving body, left-moving rear
}

class WholeParade : public ::testing::TestWithParam<bool> {};

// Entered from the single drips (heading on screen) or from the rain: rows
// 0..198 end black (colour 22), row 199 is untouched, the key still waits.
TEST_P(WholeParade, WipesEverythingButTheLastRow) {
  FreshGraphicsMachine(7);
  DrawOpening();
  if (GetParam()) {
    for (int frame = 0; frame < 40; ++frame) RainFrame();
  }
  for (int x = 0; x < 320; x += 3) Pixel(x, 199) = static_cast<std::uint8_t>(x % 11);
  std::array<std::uint8_t, 320> lastRow;
  std::copy(pc::machine.frame.end() - 320, pc::machine.frame.end(), lastRow.begin());
  pc::testing::PressKey();
  pc::testing::PressKeyAt(pc::machine.time + 500'000'000);
  RunChomperParade();
  EXPECT_EQ(paradeStep, 320);
  EXPECT_TRUE(
      SameFrame(pc::machine.frame, ParadeEnd(lastRow), "after the parade", pc::machine.dac));
  EXPECT_EQ(pc::machine.keys.Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(FromDripsOrRain, WholeParade, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "FromRain" : "FromDrips");
                         });

}  // namespace
}  // namespace memorial::test
