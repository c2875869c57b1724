// PGM height pictures: plain (P2, decimal samples) and raw (P5, binary
// samples of one byte, or two bytes most significant first when the
// maximum is above 255).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkland/picture.h"

namespace mkland {

// True when `bytes` starts as a PGM file does ("P2" or "P5").
bool IsPgm(const std::vector<std::uint8_t>& bytes);

// Decodes a whole PGM file; nullopt and a message in `error` when it is
// damaged or has no pixels.
std::optional<GreyPicture> DecodePgm(const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace mkland
