#include "tools/mkland/picture.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mkland {
namespace {

// PNG files are compressed, so their header alone could ask for any amount
// of memory; a height map has no use for more than this many pixels.
constexpr std::uint64_t kMostPngPixels = std::uint64_t{1} << 26;

bool IsPng(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool IsPgm(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '2' || bytes[1] == '5');
}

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

// Reads the PGM header's decimal numbers, skipping white space and
// comments (from '#' to the end of the line).
class PgmReader {
 public:
  explicit PgmReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes), at_(2) {}

  bool Number(std::uint32_t& value) {
    SkipSpace();
    if (at_ >= bytes_.size() || !std::isdigit(bytes_[at_])) return false;
    std::uint64_t v = 0;
    while (at_ < bytes_.size() && std::isdigit(bytes_[at_])) {
      v = v * 10 + (bytes_[at_++] - '0');
      if (v > 0xFFFFFFFFu) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
  }

  // P5: exactly one white-space character separates the header from the
  // raster.
  bool EndHeader() {
    if (at_ >= bytes_.size() || !std::isspace(bytes_[at_])) return false;
    ++at_;
    return true;
  }

  std::size_t Position() const { return at_; }
  std::size_t Left() const { return bytes_.size() - at_; }

 private:
  void SkipSpace() {
    while (at_ < bytes_.size()) {
      if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
      } else if (std::isspace(bytes_[at_])) {
        ++at_;
      } else {
        break;
      }
    }
  }

  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_;
};

std::optional<GreyPicture> DecodePgm(const std::vector<std::uint8_t>& bytes, std::string& error) {
  const bool plain = bytes[1] == '2';
  PgmReader reader(bytes);
  std::uint32_t width = 0, height = 0, maxValue = 0;
  if (!reader.Number(width) || !reader.Number(height) || !reader.Number(maxValue) ||
      maxValue == 0 || maxValue > 65535) {
    error = "damaged PGM picture (bad header)";
    return std::nullopt;
  }
  if (width == 0 || height == 0) {
    error = "the picture has no pixels";
    return std::nullopt;
  }
  // Every sample takes at least one byte of the file (a raw wide one two,
  // a plain one a digit and a separator), which bounds the allocation.
  const std::uint64_t count = std::uint64_t{width} * height;
  const std::uint64_t sampleBytes = plain ? 2 : (maxValue > 255 ? 2 : 1);
  if (plain ? reader.Left() + 1 < count * sampleBytes
            : !reader.EndHeader() || reader.Left() < count * sampleBytes) {
    error = "damaged PGM picture (fewer samples than " + std::to_string(width) + "x" +
            std::to_string(height) + ")";
    return std::nullopt;
  }
  GreyPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.maxValue = static_cast<int>(maxValue);
  picture.samples.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < picture.samples.size(); ++i) {
    std::uint32_t v = 0;
    if (plain) {
      if (!reader.Number(v)) {
        error = "damaged PGM picture (fewer samples than its size)";
        return std::nullopt;
      }
    } else {
      const std::size_t at = reader.Position() + i * sampleBytes;
      v = sampleBytes == 2 ? (bytes[at] << 8 | bytes[at + 1]) : bytes[at];
    }
    if (v > maxValue) {
      error = "damaged PGM picture (a sample above its maximum " + std::to_string(maxValue) + ")";
      return std::nullopt;
    }
    picture.samples[i] = static_cast<std::uint16_t>(v);
  }
  return picture;
}

// The whole file; false with errno set when it cannot be read.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::uint8_t block[65536];
  std::size_t count = 0;
  while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.insert(bytes.end(), block, block + count);
  }
  const bool failed = std::ferror(file) != 0;
  const int why = errno;
  std::fclose(file);
  errno = why;
  return !failed;
}

}  // namespace

std::optional<GreyPicture> ReadGreyPicture(const std::string& path, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes)) {
    error = path + ": cannot read: " + std::strerror(errno);
    return std::nullopt;
  }
  std::optional<GreyPicture> picture;
  if (IsPng(bytes)) {
    picture = DecodePng(bytes, error);
  } else if (IsPgm(bytes)) {
    picture = DecodePgm(bytes, error);
  } else {
    error = "not a PNG or PGM picture";
  }
  if (!picture) error = path + ": " + error;
  return picture;
}

}  // namespace mkland
