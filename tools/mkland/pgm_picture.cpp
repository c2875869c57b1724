#include "tools/mkland/pgm_picture.h"

#include <cctype>

namespace mkland {
namespace {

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

}  // namespace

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
      const std::size_t at = reader.Position() + i * static_cast<std::size_t>(sampleBytes);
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

bool IsPgm(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '2' || bytes[1] == '5');
}

}  // namespace mkland
