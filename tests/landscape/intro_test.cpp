// The intro, refresh by refresh: grey map, wipe, corner, fade and morph.
#include "landscape/intro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "landscape/draw.h"
#include "landscape/landscape.h"
#include "landscape/relief.h"
#include "landscape/tables.h"
#include "tests/landscape/fixture.h"
#include "tests/support/pictures.h"

namespace landscape {
namespace {

using test::Dac;
using test::Frame;
using test::Shown;
using testsupport::SameFrame;

std::vector<Shown> shown;

bool morphEndsOnRelief = false;
Dac dacAtEnd{};

void RunIntroOnFixture() {
  SetVideoMode(pc::kGraphicsMode);
  test::InstallMap(test::FixtureMap());
  LoadBasePalette();
  RunIntro();
  morphEndsOnRelief = true;
  for (int r = 1; r <= kGridSize; ++r) {
    for (int c = 1; c <= kGridSize; ++c) {
      // Grid point (r, c) of window (0, 0) is map byte (c, r).
      const auto [x, y] = test::Project(r, c, MapByte(c, r));
      const ReliefPoint& point = GridPoint(r, c);
      morphEndsOnRelief = morphEndsOnRelief && Morph(r, c).drawnX == x && Morph(r, c).drawnY == y &&
                          point.screenOffset == y * 320 + x;
    }
  }
  dacAtEnd = pc::machine.dac;
}

// The fixture map inside a block of columns and rows, black elsewhere.
Frame MapBlock(int first, int end) {
  const test::Map map = test::FixtureMap();
  Frame frame{};
  for (int y = first; y < std::min(end, 200); ++y)
    for (int x = first; x < end; ++x) frame[y * 320 + x] = map[y * 320 + x];
  return frame;
}

Dac GreyRamp() {
  Dac dac{};
  for (int k = 0; k < 768; ++k) dac[k] = static_cast<std::uint8_t>(k / 3 / 4);
  return dac;
}

class Intro : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::PictureLog log;
    ASSERT_EQ(test::RunHeadless(RunIntroOnFixture, &log), 0);
    shown = std::move(log.shown);
  }
  static void TearDownTestSuite() { shown.clear(); }
};

// The grey map takes 16 ms to copy, a quarter microsecond a byte: the
// refresh during the copy shows only the bytes copied so far, the next one
// the whole map.
constexpr std::size_t kGreyMap = 1;
// The picture after the two corner lines: it follows 279 wiped columns and
// the pass without plotting. Fade steps 0 and 1 both equal the grey ramp
// (no component moves by 100 / 100 of a step), so step t >= 2 is shown at
// kCorner - 1 + t.
constexpr std::size_t kCorner = kGreyMap + 280;
std::size_t FadeShown(int t) { return kCorner - 1 + static_cast<std::size_t>(t); }

TEST_F(Intro, GreyMapThenOneColumnWipedPerRefresh) {
  ASSERT_EQ(shown.size(), FadeShown(100) + 1);
  for (std::size_t j = 0; j <= kCorner; ++j) ASSERT_EQ(shown[j].dac, GreyRamp()) << j;
  const Frame map = MapBlock(0, 320);
  const Frame& copying = shown[0].frame;
  const auto copied = std::mismatch(copying.begin(), copying.end(), map.begin()).first;
  EXPECT_GT(copied, copying.begin());
  EXPECT_TRUE(std::all_of(copied, copying.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(shown[0].refreshes, 1);
  EXPECT_TRUE(SameFrame(shown[kGreyMap].frame, map, "the grey map", GreyRamp()));
  EXPECT_EQ(shown[kGreyMap].refreshes, 106);  // the pause of 1.5 s after the copy
  // After the wipes down to column X, the block of columns and rows below X.
  for (std::size_t j = kGreyMap + 1; j < kCorner - 1; ++j) {
    const int wiped = static_cast<int>(j - kGreyMap);
    ASSERT_TRUE(SameFrame(shown[j].frame, MapBlock(0, 320 - wiped),
                          "after wipe " + std::to_string(wiped), GreyRamp()));
    ASSERT_EQ(shown[j].refreshes, 1) << "wipe " << wiped;
  }
}

TEST_F(Intro, CornerAfterThePassWithoutPlottingAndAfterTheTwoLines) {
  Frame afterPass = MapBlock(0, 41);
  afterPass[0] = 0;  // every stored offset is 0 before the first pass
  EXPECT_TRUE(SameFrame(shown[kCorner - 1].frame, afterPass, "after the pass", GreyRamp()));
  EXPECT_EQ(shown[kCorner - 1].refreshes, 105);  // the pause of 1.5 s
  EXPECT_TRUE(SameFrame(shown[kCorner].frame, MapBlock(1, 41), "the corner", GreyRamp()));
  // Through morph step 0, which changes nothing, until step 1 is drawn.
  EXPECT_EQ(shown[kCorner].refreshes, 2);
}

TEST_F(Intro, FadeFromGreyToBasePaletteOneStepPerRefresh) {
  const Dac grey = GreyRamp();
  EXPECT_EQ(grey[5 * 3], 1);
  EXPECT_EQ(grey[255 * 3], 63);
  auto red = [](const Dac& dac, int k) { return dac[k * 3]; };
  auto green = [](const Dac& dac, int k) { return dac[k * 3 + 1]; };
  auto blue = [](const Dac& dac, int k) { return dac[k * 3 + 2]; };
  for (int t = 2; t <= 100; ++t) {
    SCOPED_TRACE(t);
    const Shown& step = shown[FadeShown(t)];
    EXPECT_EQ(step.refreshes, 1);
    EXPECT_EQ(red(step.dac, 1), 0);
    EXPECT_EQ(green(step.dac, 1), t == 100 ? 1 : 0);
    EXPECT_EQ(blue(step.dac, 1), t / 2);
    const int expectedRed = t <= 12 ? 63 : t <= 24 ? 62 : t == 25 ? 61 : -1;
    if (expectedRed >= 0) {
      EXPECT_EQ(red(step.dac, 252), expectedRed);
    }
  }
  EXPECT_EQ(red(shown.back().dac, 252), 55);
  EXPECT_EQ(shown.back().dac, BasePalette);
  EXPECT_EQ(dacAtEnd, BasePalette);
}

// Each step moves every point t/100 of its way from its flat position to
// its relief position, near rows first, each erasing its own last pixel.
TEST_F(Intro, MorphPicturesStepByStep) {
  const test::Map map = test::FixtureMap();
  Frame picture = shown[kCorner].frame;
  std::array<std::array<test::Position, 41>, 41> drawn;
  for (int r = 1; r <= 40; ++r)
    for (int c = 1; c <= 40; ++c) drawn[r][c] = {c, r};
  int holes = 0;
  for (int t = 0; t <= 99; ++t) {
    std::array<bool, pc::kFrameSize> drawnThisStep{};
    for (int r = 1; r <= 40; ++r) {
      for (int c = 1; c <= 40; ++c) {
        const test::Position relief = test::Project(r, c, map[r * 320 + c]);
        if (drawnThisStep[drawn[r][c].Offset()]) ++holes;
        picture[drawn[r][c].Offset()] = 0;
        drawn[r][c] = {c + (relief.x - c) * t / 100, r + (relief.y - r) * t / 100};
        picture[drawn[r][c].Offset()] = map[r * 320 + c];
        drawnThisStep[drawn[r][c].Offset()] = true;
      }
    }
    if (t >= 1) {
      const Shown& step = shown[FadeShown(t + 1)];
      ASSERT_TRUE(SameFrame(step.frame, picture, "morph step " + std::to_string(t), step.dac));
    }
  }
  EXPECT_GT(holes, 0) << "the fixture should make points cover one another";
}

TEST_F(Intro, MorphEndsOnTheReliefOfWindowZero) { EXPECT_TRUE(morphEndsOnRelief); }

}  // namespace
}  // namespace landscape
