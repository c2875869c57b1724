/*
 * Writes pixels to a PNG file through libpng's simplified API, whose zero row stride means packed
 * rows, so `pixels` must hold the whole picture.
 */
#include "tests/support/png.h"

namespace testsupport {

bool WritePng(const std::filesystem::path& path, int width, int height, png_uint_32 format,
              const std::vector<std::uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace testsupport
