#include "tools/mkland/picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/mkland/pgm_picture.h"
#include "tools/mkland/png_picture.h"

namespace mkland {
namespace {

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
