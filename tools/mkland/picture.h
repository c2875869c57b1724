// Height pictures that mkland converts: PNG (greyscale or colour, 8 or 16
// bits) and PGM (plain P2 or raw P5), up to a size limit. A picture is
// read as it is decoded, row by row, and handed on the same way, so that
// reading one costs memory for a row, not for the picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mkland {

// A whole picture in memory: grey samples 0..maxValue, row-major; black
// is the lowest ground.
struct GreyPicture {
  int width = 0;
  int height = 0;
  int maxValue = 255;
  std::vector<std::uint16_t> samples;
};

// What a picture's header says: its size, and the sample that stands for
// white.
struct PictureShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t maxValue = 255;  // 1..65535
};

// The largest picture mkland reads, PNG or PGM. A header alone can claim
// any size (the data may be compressed, or a pipe that never ends), and a
// height map has no use for more pixels than these; the side is libpng's
// default limit, and so what was always accepted.
constexpr std::uint32_t kMostSide = 1'000'000;
constexpr std::uint64_t kMostPixels = std::uint64_t{1} << 26;

// Whether a picture of `width` x `height` is small enough to read; false
// and a message ("picture too large (WxH)") in `error` otherwise.
bool SizeFits(std::uint64_t width, std::uint64_t height, std::string& error);

// Takes a picture row by row from the top: Begin once, then `height` rows
// of `width` samples 0..maxValue.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  virtual void Begin(const PictureShape& shape) = 0;
  virtual void Row(std::span<const std::uint16_t> samples) = 0;
};

// Reads the picture in `path` ("-": standard input) into `sink`; false
// and a message in `error` ("path: why") when the file cannot be read, is
// no PNG or PGM picture, is damaged, too large or has no pixels. The sink
// may have had some of the rows then.
bool ReadPicture(const std::string& path, PictureSink& sink, std::string& error);

}  // namespace mkland
