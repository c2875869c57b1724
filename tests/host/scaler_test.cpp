// The processor's scale of the picture into the window: a whole-factor
// enlargement with nearest pixels followed by a smooth scale, in one pass.
#include "host/shared/scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pictures.h"

namespace host {
namespace {

struct SampleCase {
  int index;
  int targetLength;
  int length;
  int factor;
  Scaler::Tap tap;
};

TEST(ScalerSample, TapsAndWeights) {
  const SampleCase cases[] = {
      // An exact multiple is the nearest enlargement: no blends.
      {0, 4, 2, 2, {0, 0, 0}},
      {1, 4, 2, 2, {0, 1, 0}},
      {2, 4, 2, 2, {1, 1, 0}},
      {3, 4, 2, 2, {1, 1, 0}},
      // Two pixels enlarged to four, shown in three: the middle one halves.
      {0, 3, 2, 2, {0, 0, 0}},
      {1, 3, 2, 2, {0, 1, 128}},
      {2, 3, 2, 2, {1, 1, 0}},
      // Enlarged to eight, shown in six: the edge falls between samples.
      {2, 6, 2, 4, {0, 0, 0}},
      {3, 6, 2, 4, {1, 1, 0}},
      // 200 rows enlarged to 800, shown in 720: row 3 blends rows 0 and 1.
      {3, 720, 200, 4, {0, 1, 100}},
      {719, 720, 200, 4, {199, 199, 0}},
  };
  for (const SampleCase& c : cases) {
    EXPECT_EQ(Scaler::Sample(c.index, c.targetLength, c.length, c.factor), c.tap)
        << c.index << " of " << c.targetLength << " from " << c.length << "x" << c.factor;
  }
}

TEST(ScalerBlend, MixesEachComponent) {
  EXPECT_EQ(Blend(0x123456, 0xABCDEF, 0), 0x123456u);
  EXPECT_EQ(Blend(0x123456, 0xABCDEF, 256), 0xABCDEFu);
  EXPECT_EQ(Blend(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
  EXPECT_EQ(Blend(0xFF0000, 0x0000FF, 64), 0xBF003Fu);
}

// `picture` drawn at `target`; rows `padding` pixels wider than the target.
std::vector<std::uint32_t> Draw(const std::vector<std::uint32_t>& picture, Size size, Size target,
                                int padding = 0) {
  Scaler scaler;
  scaler.Prepare(size, target, UpscaleFactor(size, target, 8192));
  const int stride = target.width + padding;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * target.height, 0xABCDEF);
  scaler.Draw(picture.data(), reinterpret_cast<std::uint8_t*>(out.data()), stride * 4);
  return out;
}

TEST(ScalerDraw, UniformStaysUniformAndPaddingIsLeft) {
  const Size size{320, 200};
  const std::vector<std::uint32_t> picture(320 * 200, 0x336699);
  for (const Size target : {Size{960, 720}, Size{641, 481}, Size{100, 75}, Size{1440, 1080}}) {
    const int stride = target.width + 3;
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < target.height; ++y) {
      for (int x = 0; x < stride; ++x) expected.push_back(x < target.width ? 0x336699u : 0xABCDEFu);
    }
    EXPECT_TRUE(testsupport::SamePicture(
        Draw(picture, size, target, 3), expected, stride,
        std::to_string(target.width) + "x" + std::to_string(target.height) + " and its padding"));
  }
}

TEST(ScalerDraw, ExactMultipleIsTheNearestEnlargement) {
  const Size size{4, 3};
  std::vector<std::uint32_t> picture(12);
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<std::uint32_t>(i) * 0x111111;
  std::vector<std::uint32_t> enlarged;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 12; ++x) enlarged.push_back(picture[(y / 3) * 4 + x / 3]);
  }
  EXPECT_TRUE(testsupport::SamePicture(Draw(picture, size, {12, 9}), enlarged, 12, "12x9"));
}

// A checkerboard of single picture pixels is the hardest case for
// crispness. Where a picture pixel spans two window pixels or more, each
// must still show pure pixels of its own, with at most one blended pixel
// between two neighbours, across and down. (Smaller, as text mode in a
// 960x720 window, some pixels can only show blended: the price of any
// smooth scale.)
TEST(ScalerDraw, EveryPixelStaysCrispAtWindowSizes) {
  constexpr std::uint32_t kDark = 0x000000;
  constexpr std::uint32_t kLight = 0xFFFFFF;
  struct Case {
    Size size;
    std::vector<int> heights;
  };
  const Case cases[] = {{{320, 200}, {480, 720, 1080, 1200}}, {{720, 400}, {1080, 1440}}};
  for (const auto& [size, heights] : cases) {
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(size.width) * size.height);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x)
        picture[y * size.width + x] = (x + y) % 2 ? kLight : kDark;
    }
    for (const int height : heights) {
      const Rect rect = AspectRect({height * 2, height});
      const Size target{rect.width, rect.height};
      const std::vector<std::uint32_t> out = Draw(picture, size, target);
      auto pure = [&](int x, int y) {
        const std::uint32_t p = out[y * target.width + x];
        return p == kDark || p == kLight;
      };
      int blendedRun = 0;
      int pureCount = 0;
      for (int x = 0; x < target.width; ++x) {
        blendedRun = pure(x, 0) ? 0 : blendedRun + 1;
        pureCount += pure(x, 0);
        ASSERT_LE(blendedRun, 1) << size.width << " at " << x;
      }
      EXPECT_GE(pureCount, size.width) << size.width << " across " << target.width;
      blendedRun = 0;
      pureCount = 0;
      for (int y = 0; y < target.height; ++y) {
        // Column 0 may itself be a blend; take the first pure column.
        int x = 0;
        while (!pure(x, 0)) ++x;
        blendedRun = pure(x, y) ? 0 : blendedRun + 1;
        pureCount += pure(x, y);
        ASSERT_LE(blendedRun, 1) << size.height << " at " << y;
      }
      EXPECT_GE(pureCount, size.height) << size.height << " down " << target.height;
    }
  }
}

}  // namespace
}  // namespace host
