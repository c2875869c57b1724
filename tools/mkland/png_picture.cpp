#include "tools/mkland/png_picture.h"

#include <png.h>

#include <vector>

namespace mkland {
namespace {

// PNG files are compressed, so their header alone could ask for any amount
// of memory; a height map has no use for more than this many pixels.
constexpr std::uint64_t kMostPngPixels = std::uint64_t{1} << 26;

std::vector<std::uint8_t> ReadAll(Input& input) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  for (std::size_t count = 0; (count = input.Read(block, sizeof block)) > 0;) {
    bytes.insert(bytes.end(), block, block + count);
  }
  return bytes;
}

}  // namespace

// PNG through libpng's simplified reader: 8-bit files as 8-bit grey,
// 16-bit files as 16-bit grey (taken as linear, as libpng does without a
// gamma chunk); colour is turned into its luminance, and transparent
// parts are laid on black.
bool DecodePng(Input& input, PictureSink& sink, std::string& error) {
  const std::vector<std::uint8_t> bytes = ReadAll(input);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    error = std::string("damaged PNG picture (") + image.message + ")";
    return false;
  }
  const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  if (std::uint64_t{image.width} * image.height > kMostPngPixels) {
    png_image_free(&image);
    error = "picture too large (" + std::to_string(image.width) + "x" +
            std::to_string(image.height) + ")";
    return false;
  }
  image.format = wide ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  const std::size_t count = std::size_t{image.width} * image.height;
  std::vector<std::uint16_t> samples(count);
  if (wide) {
    if (png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr) == 0) {
      error = std::string("damaged PNG picture (") + image.message + ")";
      return false;
    }
  } else {
    std::vector<std::uint8_t> narrow(count);
    if (png_image_finish_read(&image, nullptr, narrow.data(), 0, nullptr) == 0) {
      error = std::string("damaged PNG picture (") + image.message + ")";
      return false;
    }
    samples.assign(narrow.begin(), narrow.end());
  }
  sink.Begin({image.width, image.height, wide ? 65535u : 255u});
  for (std::size_t y = 0; y < image.height; ++y) {
    sink.Row(std::span(samples).subspan(y * image.width, image.width));
  }
  return true;
}

}  // namespace mkland
