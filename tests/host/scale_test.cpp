// The window's picture arithmetic: the 4:3 rectangle, the whole-number
// enlargement and the starting size.
#include "host/shared/scale.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Pins the sizing rules with tables of worked results and sweeps over many sizes. The table rows
// fix rounding, limits and empty sizes, while the sweeps assert properties that need no expected
// value. The rectangle fitted to an output becomes the target of the enlargement, and the second
// sweep chains the two calls that way. Each starting size depends on the desktop alone.
struct AspectCase {
  Size output;
  Rect expected;
};

// The derived side rounds to nearest, the offset down: 1000x700 gives 700 * 4 / 3 = 933.3, so 933
// wide, and (1000 - 933) / 2 = 33.
TEST(AspectRect, LargestCentredFourByThree) {
  const AspectCase cases[] = {
      {{640, 480}, {0, 0, 640, 480}},
      {{960, 720}, {0, 0, 960, 720}},
      {{1920, 1080}, {240, 0, 1440, 1080}},
      {{800, 800}, {0, 100, 800, 600}},
      {{1000, 700}, {33, 0, 933, 700}},
      {{1001, 600}, {100, 0, 800, 600}},
      {{321, 241}, {0, 0, 321, 241}},
      {{5, 2}, {1, 0, 3, 2}},
      {{1, 1}, {0, 0, 1, 1}},
      {{0, 0}, {0, 0, 0, 0}},
  };
  for (const AspectCase& c : cases) {
    EXPECT_EQ(AspectRect(c.output), c.expected) << c.output.width << "x" << c.output.height;
  }
}

TEST(AspectRect, FitsAndKeepsTheShapeForEverySize) {
  for (int width = 1; width <= 700; width += 7) {
    for (int height = 1; height <= 700; height += 11) {
      const Rect rect = AspectRect({width, height});
      ASSERT_LE(rect.x + rect.width, width);
      ASSERT_LE(rect.y + rect.height, height);
      // One side fills the output; the other is 4:3 of it to the nearest pixel.
      ASSERT_TRUE(rect.width == width || rect.height == height);
      // Rounding a height moves it by at most half a pixel, which times 4 is 2; a rounded width
      // adds at most 1.5.
      ASSERT_LE(std::abs(rect.width * 3 - rect.height * 4), 2) << width << "x" << height;
    }
  }
}

struct UpscaleCase {
  Size picture;
  Size target;
  // Caps the enlarged picture's sides, even if it then fails to cover the target: 4096 / 320
  // allows 12 where 29 would be needed.
  int maxSide;
  int expected;
};

TEST(UpscaleFactor, SmallestWholeFactorThatCoversTheTarget) {
  const UpscaleCase cases[] = {
      {{320, 200}, {960, 720}, 8192, 4},  // 3.6 down decides
      {{320, 200}, {640, 480}, 8192, 3},    {{320, 200}, {320, 240}, 8192, 2},
      {{320, 200}, {1440, 1080}, 8192, 6},  {{320, 200}, {1600, 1200}, 8192, 6},  // exact
      {{720, 400}, {960, 720}, 8192, 2},    {{720, 400}, {1440, 1080}, 8192, 3},
      {{320, 200}, {100, 75}, 8192, 1},      // a tiny window only shrinks
      {{320, 200}, {0, 0}, 8192, 1},         // a minimised window
      {{320, 200}, {7680, 5760}, 4096, 12},  // held by the renderer's texture limit
      {{320, 200}, {1000, 400}, 8192, 4},    // wide: 3.1 across decides
      {{720, 400}, {1600, 600}, 8192, 3},    // wide: 2.2 across decides
  };
  for (const UpscaleCase& c : cases) {
    EXPECT_EQ(UpscaleFactor(c.picture, c.target, c.maxSide), c.expected)
        << c.picture.width << "x" << c.picture.height << " to " << c.target.width << "x"
        << c.target.height;
  }
}

TEST(UpscaleFactor, SmoothScaleOnlyShrinksByLessThanTwo) {
  for (const Size picture : {Size{320, 200}, Size{720, 400}}) {
    for (int height = 150; height <= 2200; height += 13) {
      const Rect rect = AspectRect({height * 2, height});
      // The limit of 8192 never binds at these sizes, so covering both sides can be demanded.
      const int factor = UpscaleFactor(picture, {rect.width, rect.height}, 8192);
      ASSERT_GE(picture.width * factor, rect.width);
      ASSERT_GE(picture.height * factor, rect.height);
      // One factor less would leave a side short: the smallest that covers.
      if (factor > 1) {
        // On the side left short, the smooth scale shrinks by less than factor / (factor - 1),
        // hence by less than two.
        ASSERT_TRUE(picture.width * (factor - 1) < rect.width ||
                    picture.height * (factor - 1) < rect.height);
      }
    }
  }
}

struct StartCase {
  Size desktop;
  Size expected;
};

// A multiple that would fill a desktop side is passed over: 1280x1024 gets 960x720, not 1280x960.
// One multiple is the minimum, even on a smaller desktop, and a side of zero or less gives
// 640x480.
TEST(StartingWindowSize, WholeMultipleOfTheFourByThreePicture) {
  const StartCase cases[] = {
      {{1280, 1024}, {960, 720}}, {{1920, 1080}, {1280, 960}}, {{3840, 2160}, {2560, 1920}},
      {{800, 600}, {640, 480}},   {{640, 480}, {320, 240}},    {{300, 200}, {320, 240}},
      {{0, 0}, {640, 480}},       {{-1, 768}, {640, 480}},
  };
  for (const StartCase& c : cases) {
    EXPECT_EQ(StartingWindowSize(c.desktop), c.expected)
        << c.desktop.width << "x" << c.desktop.height;
  }
}

struct ScaleCase {
  int scale;
  Size desktop;
  int expected;
};

// --scale=9 on a 1280x960 screen opens the window at scale 4; a desktop
// of unknown size takes the scale asked for.
TEST(ScaleThatFits, LargestWholeScaleThatTheDesktopHolds) {
  const ScaleCase cases[] = {
      {9, {1280, 960}, 4},  {4, {1280, 960}, 4},  {3, {1280, 960}, 3},   {9, {1920, 1080}, 4},
      {9, {1919, 1080}, 4}, {2, {3840, 2160}, 2}, {16, {3840, 2160}, 9}, {5, {300, 200}, 1},
      {7, {0, 0}, 7},       {7, {-1, 768}, 7},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(ScaleThatFits(c.scale, c.desktop), c.expected)
        << "--scale=" << c.scale << " on " << c.desktop.width << "x" << c.desktop.height;
  }
}

}  // namespace
}  // namespace host
