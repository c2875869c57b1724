// PNG files written by libpng, as the tests and benchmarks give them to
// mkland.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// Writes `pixels` (rows top to bottom, no padding) as a PNG of `width` x
// `height` in `format` (PNG_FORMAT_GRAY, PNG_FORMAT_RGB, ...); false when
// the file could not be written.
bool WritePng(const std::filesystem::path& path, int width, int height, png_uint_32 format,
              const std::vector<std::uint8_t>& pixels);

}  // namespace testsupport
