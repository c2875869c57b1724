// PGM height pictures: plain (P2, decimal samples) and raw (P5, binary
// samples of one byte, or two bytes most significant first when the
// maximum is above 255).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/mkland/input.h"
#include "tools/mkland/picture.h"

namespace mkland {

// True when `start`, a file's first bytes, begins as a PGM file does.
bool IsPgm(std::span<const std::uint8_t> start);

// Decodes the PGM picture at the start of `input` into `sink`, reading
// no further than its last sample; false and a message in `error` when it
// is damaged or has no pixels.
bool DecodePgm(Input& input, PictureSink& sink, std::string& error);

}  // namespace mkland
