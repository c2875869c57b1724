// libFuzzer target for mkland's picture reader: any bytes as a picture
// file, read into the resampler as mkland reads them. Besides the
// sanitizers' reports it stops on a reader that breaks its word (a row
// of the wrong width, a sample above the maximum, more rows than the
// picture has, a size past the limit) and, for small colour PNG pictures,
// on grey that differs from what libpng's simplified reader makes of the
// same file (grey pictures are heights by value, which that reader does
// not give whatever their gamma). Its mutator
// mends the CRCs of a PNG's chunks after each change, so that the changes
// reach past libpng's checksum test.
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/mkland/picture.h"
#include "tools/mkland/resample.h"

namespace {

// Pictures up to this many pixels are also kept, for the comparison.
constexpr std::uint64_t kMostKept = 1 << 16;

class CheckedSink : public mkland::PictureSink {
 public:
  void Begin(const mkland::PictureShape& shape) override {
    std::string error;
    if (begun_ || shape.width == 0 || shape.height == 0 || shape.maxValue == 0 ||
        shape.maxValue > 65535 || !mkland::SizeFits(shape.width, shape.height, error)) {
      std::abort();
    }
    begun_ = true;
    shape_ = shape;
    keep_ = std::uint64_t{shape.width} * shape.height <= kMostKept;
    resampler_.Begin(shape);
  }

  void Row(std::span<const std::uint16_t> row) override {
    if (!begun_ || row.size() != shape_.width || rows_ == shape_.height) std::abort();
    for (const std::uint16_t sample : row) {
      if (sample > shape_.maxValue) std::abort();
    }
    ++rows_;
    if (keep_) samples_.insert(samples_.end(), row.begin(), row.end());
    resampler_.Row(row);
  }

  // After a successful read: all rows came, and the map can be made.
  void Finish() {
    if (!begun_ || rows_ != shape_.height) std::abort();
    static_cast<void>(resampler_.Map());
  }

  bool kept() const { return begun_ && keep_; }
  const std::vector<std::uint16_t>& samples() const { return samples_; }

 private:
  mkland::Resampler resampler_;
  mkland::PictureShape shape_;
  bool begun_ = false;
  bool keep_ = false;
  std::uint32_t rows_ = 0;
  std::vector<std::uint16_t> samples_;
};

// The simplified reader's grey, or nothing when it refuses the file.
std::vector<std::uint16_t> SimplifiedGrey(const std::uint8_t* data, std::size_t size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data, size) == 0) return {};
  if (std::uint64_t{image.width} * image.height > kMostKept) {
    png_image_free(&image);
    return {};
  }
  const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  image.format = wide ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  std::vector<std::uint16_t> samples(std::size_t{image.width} * image.height);
  std::vector<std::uint8_t> narrow(samples.size());
  if (png_image_finish_read(&image, nullptr,
                            wide ? static_cast<void*>(samples.data()) : narrow.data(), 0,
                            nullptr) == 0) {
    return {};
  }
  if (!wide) samples.assign(narrow.begin(), narrow.end());
  return samples;
}

std::uint32_t BigEndian(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

// Gives every whole chunk after the PNG signature the CRC of its type and
// data.
void MendCrcs(std::uint8_t* data, std::size_t size) {
  std::size_t at = 8;
  while (at + 12 <= size) {
    const std::uint32_t length = BigEndian(data + at);
    if (length > size - at - 12) break;
    const auto crc = static_cast<std::uint32_t>(crc32(0, data + at + 4, length + 4));
    std::uint8_t* end = data + at + 8 + length;
    for (int i = 0; i < 4; ++i) end[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + std::size_t{length};
  }
}

// A PNG whose header chunk says colour (or a palette).
bool IsColourPng(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kColourType = 25;  // after the signature, IHDR's length, type and size
  return size > kColourType && png_sig_cmp(data, 0, 8) == 0 &&
         (data[kColourType] & PNG_COLOR_MASK_COLOR) != 0;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) MendCrcs(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A regular file in memory, read through its name as mkland reads one.
  const int fd = ::memfd_create("picture", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = ::write(fd, data + done, size - done);
    if (written <= 0) std::abort();
    done += static_cast<std::size_t>(written);
  }
  CheckedSink sink;
  std::string error;
  const bool read = mkland::ReadPicture("/proc/self/fd/" + std::to_string(fd), sink, error);
  ::close(fd);
  if (!read) return 0;
  sink.Finish();
  if (sink.kept() && IsColourPng(data, size)) {
    const std::vector<std::uint16_t> expected = SimplifiedGrey(data, size);
    if (!expected.empty() && expected != sink.samples()) std::abort();
  }
  return 0;
}
