#include "tools/mkland/resample.h"

#include <algorithm>
#include <cmath>

namespace mkland {
namespace {

using Cover = Resampler::Cover;

// Map sample i of `to` covers source span [i * scale, (i + 1) * scale) of
// `from` samples; each source sample weighs by the part it covers, so all
// but the two at the ends weigh 1 / scale.
Cover AreaCover(std::int64_t i, std::int64_t from, std::int64_t to) {
  const double scale = static_cast<double>(from) / static_cast<double>(to);
  const double start = static_cast<double>(i) * scale;
  const double end = static_cast<double>(i + 1) * scale;
  const auto weight = [&](std::int64_t j) {
    const double covered =
        std::min(static_cast<double>(j + 1), end) - std::max(static_cast<double>(j), start);
    return covered / scale;
  };
  Cover cover;
  cover.first = static_cast<std::int64_t>(start);
  cover.last = std::min(from - 1, static_cast<std::int64_t>(std::ceil(end)) - 1);
  cover.firstWeight = weight(cover.first);
  cover.innerWeight = 1.0 / scale;
  cover.lastWeight = weight(cover.last);
  return cover;
}

// Map sample i lies at source position (i + 0.5) * scale - 0.5 between two
// source sample centres; the edges repeat the outermost sample.
Cover LinearCover(std::int64_t i, std::int64_t from, std::int64_t to) {
  const double scale = static_cast<double>(from) / static_cast<double>(to);
  const double position = std::clamp((static_cast<double>(i) + 0.5) * scale - 0.5, 0.0,
                                     static_cast<double>(from) - 1.0);
  Cover cover;
  cover.first = static_cast<std::int64_t>(position);
  const double fraction = position - static_cast<double>(cover.first);
  cover.firstWeight = 1.0 - fraction;
  if (cover.first + 1 < from) {
    cover.last = cover.first + 1;
    cover.lastWeight = fraction;
  } else {
    cover.last = cover.first;
  }
  return cover;
}

std::vector<Cover> AxisCovers(std::int64_t from, std::int64_t to) {
  std::vector<Cover> axis;
  for (std::int64_t i = 0; i < to; ++i)
    axis.push_back(from >= to ? AreaCover(i, from, to) : LinearCover(i, from, to));
  return axis;
}

}  // namespace

void Resampler::Begin(const PictureShape& shape) {
  shape_ = shape;
  across_ = AxisCovers(shape.width, kMapWidth);
  down_ = AxisCovers(shape.height, kMapHeight);
  std::fill(sums_.begin(), sums_.end(), 0.0);
  y_ = 0;
  firstOpen_ = 0;
}

void Resampler::Row(std::span<const std::uint16_t> samples) {
  // Rows first: the picture row narrowed or widened to 320 samples, the
  // sum made from its first sample to its last.
  for (std::size_t x = 0; x < kMapWidth; ++x) {
    const Cover& cover = across_[x];
    const auto first = static_cast<std::size_t>(cover.first);
    const auto last = static_cast<std::size_t>(cover.last);
    double sum = cover.firstWeight * samples[first];
    for (std::size_t j = first + 1; j < last; ++j) sum += cover.innerWeight * samples[j];
    if (last > first) sum += cover.lastWeight * samples[last];
    row_[x] = sum;
  }
  // Then into every map row that covers it. The covers move down with the
  // map rows, so the rows before firstOpen_ have had all theirs.
  while (firstOpen_ < down_.size() && down_[firstOpen_].last < y_) ++firstOpen_;
  for (std::size_t y = firstOpen_; y < down_.size() && down_[y].first <= y_; ++y) {
    const double weight = down_[y].Weight(y_);
    double* sums = &sums_[y * kMapWidth];
    for (std::size_t x = 0; x < kMapWidth; ++x) sums[x] += weight * row_[x];
  }
  ++y_;
}

HeightMap Resampler::Map() const {
  HeightMap map{};
  const double toHeight = 255.0 / shape_.maxValue;
  for (std::size_t i = 0; i < kMapSize; ++i) {
    map[i] = static_cast<std::uint8_t>(std::clamp(std::round(sums_[i] * toHeight), 0.0, 255.0));
  }
  return map;
}

HeightMap Resample(const GreyPicture& picture) {
  Resampler resampler;
  const auto width = static_cast<std::uint32_t>(picture.width);
  resampler.Begin({width, static_cast<std::uint32_t>(picture.height),
                   static_cast<std::uint32_t>(picture.maxValue)});
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    resampler.Row(std::span(picture.samples).subspan(y * width, width));
  }
  return resampler.Map();
}

}  // namespace mkland
