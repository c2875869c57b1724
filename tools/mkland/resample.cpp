#include "tools/mkland/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mkland {
namespace {

// The source samples one output sample is made of.
struct Taps {
  int first = 0;
  std::vector<double> weights;
};

// Output sample i of `to` covers source span [i * scale, (i + 1) * scale)
// of `from` samples; each source sample weighs by the part it covers.
Taps AreaTaps(int i, int from, int to) {
  const double scale = static_cast<double>(from) / to;
  const double start = i * scale;
  const double end = (i + 1) * scale;
  Taps taps;
  taps.first = static_cast<int>(start);
  const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
  for (int j = taps.first; j <= last; ++j) {
    const double covered = std::min<double>(j + 1, end) - std::max<double>(j, start);
    taps.weights.push_back(covered / scale);
  }
  return taps;
}

// Output sample i lies at source position (i + 0.5) * scale - 0.5 between
// two source sample centres; the edges repeat the outermost sample.
Taps LinearTaps(int i, int from, int to) {
  const double scale = static_cast<double>(from) / to;
  const double position = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
  Taps taps;
  taps.first = static_cast<int>(position);
  const double fraction = position - taps.first;
  taps.weights.push_back(1.0 - fraction);
  if (taps.first + 1 < from) taps.weights.push_back(fraction);
  return taps;
}

std::vector<Taps> AxisTaps(int from, int to) {
  std::vector<Taps> axis;
  for (int i = 0; i < to; ++i)
    axis.push_back(from >= to ? AreaTaps(i, from, to) : LinearTaps(i, from, to));
  return axis;
}

}  // namespace

HeightMap Resample(const GreyPicture& picture) {
  const int width = picture.width;
  const int height = picture.height;
  const std::vector<Taps> across = AxisTaps(width, kMapWidth);
  const std::vector<Taps> down = AxisTaps(height, kMapHeight);

  // Rows first: every picture row narrowed or widened to 320 samples.
  std::vector<double> rows(static_cast<std::size_t>(height) * kMapWidth);
  for (int y = 0; y < height; ++y) {
    const std::uint16_t* source = &picture.samples[static_cast<std::size_t>(y) * width];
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
      const double value = std::clamp(std::round(sum * toHeight), 0.0, 255.0);
      map[static_cast<std::size_t>(y * kMapWidth + x)] = static_cast<std::uint8_t>(value);
    }
  }
  return map;
}

}  // namespace mkland
