// PNG height pictures. The decoder needs libpng; a build without it has a
// stand-in that refuses PNG pictures with a message that says so.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "tools/mkland/input.h"
#include "tools/mkland/picture.h"

namespace mkland {

// The eight bytes every PNG file starts with.
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// True when `start`, a file's first bytes, is the PNG signature.
inline bool IsPng(std::span<const std::uint8_t> start) {
  return start.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), start.begin());
}

// Decodes the PNG picture at the start of `input` into `sink`; false and a
// message in `error` when it is damaged, too large, or PNG pictures are
// not supported by this build.
bool DecodePng(Input& input, PictureSink& sink, std::string& error);

}  // namespace mkland
