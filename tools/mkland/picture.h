// Height pictures that mkland converts: PNG (greyscale or colour, 8 or 16
// bits) and PGM (plain P2 or raw P5), any size.
#pragma once

#include <cstdint>
#include <optional>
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

// Reads `path`; nullopt and a message in `error` when the file cannot be
// read, is no PNG or PGM picture, is damaged or has no pixels.
std::optional<GreyPicture> ReadGreyPicture(const std::string& path, std::string& error);

}  // namespace mkland
