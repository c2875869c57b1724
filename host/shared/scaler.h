// The picture scaled into the window on the processor, for renderers
// without a GPU: the same picture as an enlargement by a whole factor with
// nearest pixels followed by a smooth (bilinear) scale to the target, made
// in one pass. Each target pixel blends at most two neighbouring picture
// pixels across and two down, and only where it straddles their edge in
// the enlarged picture, so pixels stay crisp and their edges smooth.
#pragma once

#include <cstdint>
#include <vector>

#include "host/shared/scale.h"

namespace host {

class Scaler {
 public:
  // Sets up the scale of a `picture`-sized picture enlarged by `factor`
  // into `target` pixels.
  void Prepare(Size picture, Size target, int factor);

  Size picture() const { return picture_; }
  Size target() const { return target_; }
  int factor() const { return factor_; }

  // Draws `pixels` (0xRRGGBB, row-major at the prepared picture size) into
  // `out`: the target's rows, `pitch` bytes apart.
  void Draw(const std::uint32_t* pixels, std::uint8_t* out, int pitch);

  // Where target position `index` (of `targetLength`) samples a line of
  // `length` picture pixels enlarged by `factor`: the two picture pixels
  // and the weight of the second, 0..256.
  struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t weight = 0;
    bool operator==(const Tap&) const = default;
  };
  static Tap Sample(int index, int targetLength, int length, int factor);

 private:
  Size picture_;
  Size target_;
  int factor_ = 0;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<std::uint8_t> rowUsed_;
  std::vector<std::uint32_t> across_;  // picture rows scaled across: picture.height x target.width
};

// a and b (0xRRGGBB) mixed with `weight`/256 of b.
constexpr std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
  const std::uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
  return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

}  // namespace host
