// The resampler takes the picture row by row; its maps must be, bit for
// bit, those of the two passes over the whole picture that it replaced
// (every row to 320 samples, then every column to 200), for pictures
// larger, smaller and mixed along the two axes.
#include "tools/mkland/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace mkland {
namespace {

// The two-pass resampling, as it was: the reference.
struct Taps {
  // Source index that weights[0] applies to; weights[k] belongs to sample first + k.
  int first = 0;
  std::vector<double> weights;
};

// Shrinking: output i spans the source from i * scale to (i + 1) * scale, and each sample weighs
// the share of that span it fills, so the weights add up to 1. From 3 to 2 samples, scale is 1.5:
// output 0 takes samples 0 and 1 by 2/3 and 1/3, output 1 takes samples 1 and 2 by 1/3 and 2/3.
Taps AreaTaps(int i, int from, int to) {
  const double scale = static_cast<double>(from) / to;
  const double start = i * scale;
  const double end = (i + 1) * scale;
  Taps taps;
  taps.first = static_cast<int>(start);
  // ceil(end) - 1 leaves out a sample that only begins where the span ends; the min keeps an end
  // that was rounded up inside the picture.
  const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
  for (int j = taps.first; j <= last; ++j) {
    const double covered = std::min<double>(j + 1, end) - std::max<double>(j, start);
    taps.weights.push_back(covered / scale);
  }
  return taps;
}

// Enlarging: the centre of output i is placed among the sample centres and mixes the two around
// it. From 2 to 4, output 1 lies at 1.5 * 0.5 - 0.5 = 0.25 and takes samples 0 and 1 by 0.75 and
// 0.25; outputs 0 and 3 are clamped to samples 0 and 1.
Taps LinearTaps(int i, int from, int to) {
  const double scale = static_cast<double>(from) / to;
  const double position = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
  Taps taps;
  taps.first = static_cast<int>(position);
  const double fraction = position - taps.first;
  taps.weights.push_back(1.0 - fraction);
  // The last sample has no right neighbour; the clamp makes the fraction 0 there, so its single
  // weight is 1.
  if (taps.first + 1 < from) taps.weights.push_back(fraction);
  return taps;
}

// The choice is made for each axis: 319x201 is enlarged across and shrunk down. Equal lengths go
// through AreaTaps, where scale 1 gives one weight of 1.
std::vector<Taps> AxisTaps(int from, int to) {
  std::vector<Taps> axis;
  for (int i = 0; i < to; ++i)
    axis.push_back(from >= to ? AreaTaps(i, from, to) : LinearTaps(i, from, to));
  return axis;
}

HeightMap TwoPassResample(const GreyPicture& picture) {
  const std::vector<Taps> across = AxisTaps(picture.width, kMapWidth);
  const std::vector<Taps> down = AxisTaps(picture.height, kMapHeight);
  std::vector<double> rows(static_cast<std::size_t>(picture.height) * kMapWidth);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint16_t* source = &picture.samples[static_cast<std::size_t>(y) * picture.width];
    for (int x = 0; x < kMapWidth; ++x) {
      double sum = 0;
      const Taps& taps = across[static_cast<std::size_t>(x)];
      for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        sum += taps.weights[k] * source[taps.first + static_cast<int>(k)];
      }
      rows[static_cast<std::size_t>(y) * kMapWidth + x] = sum;
    }
  }
  HeightMap map{};
  const double toHeight = 255.0 / picture.maxValue;
  for (int y = 0; y < kMapHeight; ++y) {
    const Taps& taps = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < kMapWidth; ++x) {
      double sum = 0;
      for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        sum += taps.weights[k] * rows[(taps.first + k) * kMapWidth + x];
      }
      // Rounded to a whole height only here, as the first pass keeps doubles: with maxValue 9, a
      // flat 3 becomes 85.
      const double value = std::clamp(std::round(sum * toHeight), 0.0, 255.0);
      map[static_cast<std::size_t>(y * kMapWidth + x)] = static_cast<std::uint8_t>(value);
    }
  }
  return map;
}

struct Size {
  int width;
  int height;
  int maxValue;
};

void PrintTo(const Size& size, std::ostream* out) {
  *out << size.width << "x" << size.height << " of 0.." << size.maxValue;
}

class ResampleTest : public testing::TestWithParam<Size> {};

TEST_P(ResampleTest, SameMapAsTwoPasses) {
  const Size size = GetParam();
  GreyPicture picture{size.width, size.height, size.maxValue, {}};
  std::uint32_t noise = 12345;
  for (int i = 0; i < size.width * size.height; ++i) {
    noise = noise * 1664525u + 1013904223u;
    // The shift drops the low bits, which repeat soonest in such a generator; the + 1u lets
    // maxValue itself occur.
    picture.samples.push_back(static_cast<std::uint16_t>((noise >> 8) % (size.maxValue + 1u)));
  }
  const HeightMap expected = TwoPassResample(picture);
  const HeightMap map = Resample(picture);
  for (std::size_t i = 0; i < kMapSize; ++i) {
    ASSERT_EQ(map[i], expected[i]) << "at x " << i % kMapWidth << ", y " << i / kMapWidth;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResampleTest,
                         testing::Values(Size{1, 1, 255}, Size{2, 1, 1000}, Size{1, 3, 65535},
                                         Size{7, 5, 255}, Size{320, 200, 255},
                                         Size{319, 201, 65535}, Size{321, 199, 9},
                                         Size{640, 400, 255}, Size{481, 333, 65535},
                                         Size{1000, 7, 255}, Size{3, 1000, 255},
                                         Size{1, 5001, 65535}, Size{5001, 1, 255}));

}  // namespace
}  // namespace mkland
