// PNG height pictures. The decoder needs libpng; a build without it has a
// stand-in that refuses PNG pictures with a message that says so.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkland/picture.h"

namespace mkland {

// The eight bytes every PNG file starts with.
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG files are compressed, so their header alone could ask for any amount
// of memory; a height map has no use for more than this many pixels.
constexpr std::uint64_t kMostPngPixels = std::uint64_t{1} << 26;

inline bool IsPng(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

// Decodes a whole PNG file; nullopt and a message in `error` when it is
// damaged, too large, or PNG pictures are not supported by this build.
std::optional<GreyPicture> DecodePng(const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace mkland
