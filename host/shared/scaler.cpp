// The picture scaled into the window on the processor.
#include "host/shared/scaler.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// One target row between two rows scaled across (kept apart from Draw so
// that the compiler sees the rows do not overlap, and vectorises it).
void BlendRows(std::uint32_t* __restrict out, const std::uint32_t* __restrict first,
               const std::uint32_t* __restrict second, std::size_t width, std::uint32_t weight) {
  for (std::size_t x = 0; x < width; ++x) out[x] = Blend(first[x], second[x], weight);
}

}  // namespace

Scaler::Tap Scaler::Sample(int index, int targetLength, int length, int factor) {
  // The centre of target pixel `index` in the enlarged line, measured in
  // its pixels, less half a pixel (where bilinear sampling starts), over
  // 2 x targetLength to stay in integers.
  const std::int64_t enlarged = std::int64_t{length} * factor;
  const std::int64_t scaled = (2 * std::int64_t{index} + 1) * enlarged - targetLength;
  const std::int64_t denominator = 2 * std::int64_t{targetLength};
  Tap tap;
  if (scaled <= 0) return tap;  // before the first pixel's centre
  const std::int64_t left = scaled / denominator;
  if (left >= enlarged - 1) {
    tap.first = tap.second = length - 1;
    return tap;
  }
  tap.first = static_cast<int>(left / factor);
  tap.second = static_cast<int>((left + 1) / factor);
  if (tap.first != tap.second) {
    tap.weight =
        static_cast<std::uint32_t>(((scaled % denominator) * 256 + denominator / 2) / denominator);
  }
  return tap;
}

void Scaler::Prepare(Size picture, Size target, int factor) {
  picture_ = picture;
  target_ = target;
  factor_ = factor;
  columns_.resize(static_cast<std::size_t>(target.width));
  rows_.resize(static_cast<std::size_t>(target.height));
  rowUsed_.assign(static_cast<std::size_t>(picture.height), 0);
  for (int x = 0; x < target.width; ++x) {
    columns_[x] = Sample(x, target.width, picture.width, factor);
  }
  for (int y = 0; y < target.height; ++y) {
    rows_[y] = Sample(y, target.height, picture.height, factor);
    rowUsed_[rows_[y].first] = 1;
    rowUsed_[rows_[y].second] = 1;
  }
  across_.resize(static_cast<std::size_t>(picture.height) * target.width);
}

void Scaler::Draw(const std::uint32_t* pixels, std::uint8_t* out, int pitch) {
  const std::size_t width = static_cast<std::size_t>(target_.width);
  for (int row = 0; row < picture_.height; ++row) {
    if (rowUsed_[row] == 0) continue;
    const std::uint32_t* source = pixels + static_cast<std::size_t>(row) * picture_.width;
    std::uint32_t* scaled = across_.data() + row * width;
    // Most target pixels lie inside one picture pixel: only edges blend.
    for (std::size_t x = 0; x < width; ++x) {
      const Tap& tap = columns_[x];
      const std::uint32_t first = source[tap.first];
      scaled[x] = tap.weight == 0 ? first : Blend(first, source[tap.second], tap.weight);
    }
  }
  for (int y = 0; y < target_.height; ++y) {
    const Tap& tap = rows_[y];
    auto* line = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint32_t* first = across_.data() + tap.first * width;
    if (tap.weight == 0) {
      std::memcpy(line, first, width * sizeof(std::uint32_t));
      continue;
    }
    BlendRows(line, first, across_.data() + tap.second * width, width, tap.weight);
  }
}

}  // namespace host
