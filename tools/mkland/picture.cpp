/*
 * Chooses the decoder by the file's first bytes, not its name, and prefixes any failure message
 * with the path.
 */
#include "tools/mkland/picture.h"

#include <cstring>

#include "tools/mkland/input.h"
#include "tools/mkland/pgm_picture.h"
#include "tools/mkland/png_picture.h"

namespace mkland {

bool SizeFits(std::uint64_t width, std::uint64_t height, std::string& error) {
  // The sides are tested first, so the product is at most 10^12 and cannot overflow; 8192x8192 is
  // exactly 2^26 and still passes.
  if (width <= kMostSide && height <= kMostSide && width * height <= kMostPixels) return true;
  error = "picture too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
  return false;
}

bool ReadPicture(const std::string& path, PictureSink& sink, std::string& error) {
  Input input;
  bool read = false;
  if (input.Open(path, error)) {
    const std::span<const std::uint8_t> start = input.Ahead(kPngSignature.size());
    if (IsPng(start)) {
      read = DecodePng(input, sink, error);
    } else if (IsPgm(start)) {
      read = DecodePgm(input, sink, error);
    } else {
      error = "not a PNG or PGM picture";
    }
    // A failed read can look like damaged data to the decoder, so the system's reason replaces the
    // decoder's message.
    if (!read && input.error() != 0)
      error = std::string("cannot read: ") + std::strerror(input.error());
  }
  if (!read) error = (path == kStandardInput ? "standard input" : path) + ": " + error;
  return read;
}

}  // namespace mkland
