// Height pictures that mkland converts: PNG (greyscale or colour, 8 or 16
// bits) and PGM (plain P2 or raw P5), any size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mkland {

// Grey samples 0..maxValue, row-major; black is the lowest ground.
struct GreyPicture {
  int width = 0;
  int height = 0;
  int maxValue = 255;
  std::vector<std::uint16_t> samples;
};

// What a picture's header says: its size, and the sample that stands for
// white.
struct PictureShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t maxValue = 255;  // 1..65535
};

// Takes a picture row by row from the top: Begin once, then `height` rows
// of `width` samples 0..maxValue.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  virtual void Begin(const PictureShape& shape) = 0;
  virtual void Row(std::span<const std::uint16_t> samples) = 0;
};

// Reads `path`; nullopt and a message in `error` when the file cannot be
// read, is no PNG or PGM picture, is damaged or has no pixels.
std::optional<GreyPicture> ReadGreyPicture(const std::string& path, std::string& error);

}  // namespace mkland
