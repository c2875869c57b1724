#include "tools/mkland/png_picture.h"

#include <png.h>

namespace mkland {

// PNG through libpng's simplified reader: 8-bit files as 8-bit grey,
// 16-bit files as 16-bit grey (taken as linear, as libpng does without a
// gamma chunk); colour is turned into its luminance, and transparent
// parts are laid on black.
std::optional<GreyPicture> DecodePng(const std::vector<std::uint8_t>& bytes, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    error = std::string("damaged PNG picture (") + image.message + ")";
    return std::nullopt;
  }
  const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  GreyPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.maxValue = wide ? 65535 : 255;
  if (std::uint64_t{image.width} * image.height > kMostPngPixels) {
    png_image_free(&image);
    error = "picture too large (" + std::to_string(image.width) + "x" +
            std::to_string(image.height) + ")";
    return std::nullopt;
  }
  image.format = wide ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  const std::size_t count = std::size_t{image.width} * image.height;
  if (wide) {
    picture.samples.resize(count);
    if (png_image_finish_read(&image, nullptr, picture.samples.data(), 0, nullptr) == 0) {
      error = std::string("damaged PNG picture (") + image.message + ")";
      return std::nullopt;
    }
  } else {
    std::vector<std::uint8_t> narrow(count);
    if (png_image_finish_read(&image, nullptr, narrow.data(), 0, nullptr) == 0) {
      error = std::string("damaged PNG picture (") + image.message + ")";
      return std::nullopt;
    }
    picture.samples.assign(narrow.begin(), narrow.end());
  }
  return picture;
}

}  // namespace mkland
