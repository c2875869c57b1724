// Fitting a height picture of any size onto the 320x200 map.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/mkland/heightmap.h"
#include "tools/mkland/picture.h"

namespace mkland {

// Each axis on its own: averages the area each map cell covers when the
// picture is larger along that axis, interpolates linearly between the
// nearest samples when it is smaller. Grey 0..maxValue becomes height
// 0..255, rounded; a 320x200 picture of 8-bit grey comes through unchanged.
//
// The rows come one at a time and none is kept: each is narrowed or
// widened to 320 samples at once and added into the map rows it covers,
// so a picture of any height costs the same memory.
class Resampler final : public PictureSink {
 public:
  void Begin(const PictureShape& shape) override;
  void Row(std::span<const std::uint16_t> samples) override;
  // The map, once all the picture's rows have come.
  HeightMap Map() const;

  // The source samples of one map sample along one axis, and their
  // weights: all those between the first and the last weigh the same.
  struct Cover {
    std::int64_t first = 0;
    std::int64_t last = 0;  // inclusive
    double firstWeight = 1;
    double innerWeight = 0;
    double lastWeight = 0;

    double Weight(std::int64_t source) const {
      return source == first ? firstWeight : source == last ? lastWeight : innerWeight;
    }
  };

 private:
  PictureShape shape_;
  std::vector<Cover> across_;  // one per map column
  std::vector<Cover> down_;    // one per map row
  std::vector<double> sums_ = std::vector<double>(kMapSize);
  std::vector<double> row_ = std::vector<double>(kMapWidth);  // the last row, 320 wide
  std::int64_t y_ = 0;                                        // the next picture row
  std::size_t firstOpen_ = 0;                                 // the first map row still taking rows
};

// A whole picture in memory onto the map.
HeightMap Resample(const GreyPicture& picture);

}  // namespace mkland
