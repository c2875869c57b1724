#include "tools/mkland/pgm_picture.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace mkland {
namespace {

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Skips white space and comments (from '#' to the end of the line).
void SkipSpace(Input& input) {
  for (int c = input.Peek(); c == '#' || IsSpace(c); c = input.Peek()) {
    if (c == '#') {
      while (c >= 0 && c != '\n') c = input.Get();
    } else {
      input.Get();
    }
  }
}

// Past this a number stops growing: it is out of every range either way.
constexpr std::uint64_t kLargeNumber = std::uint64_t{1} << 32;

// The next decimal number after white space and comments; nullopt when
// something else comes.
std::optional<std::uint64_t> Number(Input& input) {
  SkipSpace(input);
  if (!IsDigit(input.Peek())) return std::nullopt;
  std::uint64_t value = 0;
  while (IsDigit(input.Peek())) {
    value = std::min(kLargeNumber, value * 10 + static_cast<std::uint64_t>(input.Get() - '0'));
  }
  return value;
}

std::string Short(const PictureShape& shape) {
  return "damaged PGM picture (fewer samples than " + std::to_string(shape.width) + "x" +
         std::to_string(shape.height) + ")";
}

std::string Above(const PictureShape& shape) {
  return "damaged PGM picture (a sample above its maximum " + std::to_string(shape.maxValue) + ")";
}

// A row of decimal samples.
bool ReadPlainRow(Input& input, const PictureShape& shape, std::vector<std::uint16_t>& samples,
                  std::string& error) {
  samples.clear();
  for (std::uint32_t x = 0; x < shape.width; ++x) {
    const std::optional<std::uint64_t> sample = Number(input);
    if (!sample || *sample > shape.maxValue) {
      error = sample ? Above(shape) : Short(shape);
      return false;
    }
    samples.push_back(static_cast<std::uint16_t>(*sample));
  }
  return true;
}

// A row of binary samples.
bool ReadRawRow(Input& input, const PictureShape& shape, std::vector<std::uint8_t>& raw,
                std::vector<std::uint16_t>& samples, std::string& error) {
  const std::size_t sampleBytes = shape.maxValue > 255 ? 2 : 1;
  raw.resize(std::size_t{shape.width} * sampleBytes);
  if (input.Read(raw.data(), raw.size()) != raw.size()) {
    error = Short(shape);
    return false;
  }
  samples.resize(shape.width);
  for (std::size_t x = 0; x < samples.size(); ++x) {
    const std::uint8_t* sample = &raw[x * sampleBytes];
    samples[x] =
        sampleBytes == 2 ? static_cast<std::uint16_t>(sample[0] << 8 | sample[1]) : *sample;
    if (samples[x] > shape.maxValue) {
      error = Above(shape);
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsPgm(std::span<const std::uint8_t> start) {
  return start.size() >= 2 && start[0] == 'P' && (start[1] == '2' || start[1] == '5');
}

bool DecodePgm(Input& input, PictureSink& sink, std::string& error) {
  input.Get();
  const bool plain = input.Get() == '2';
  const std::optional<std::uint64_t> width = Number(input);
  const std::optional<std::uint64_t> height = Number(input);
  const std::optional<std::uint64_t> maxValue = Number(input);
  if (!width || !height || !maxValue || *width >= kLargeNumber || *height >= kLargeNumber ||
      *maxValue == 0 || *maxValue > 65535) {
    error = "damaged PGM picture (bad header)";
    return false;
  }
  if (*width == 0 || *height == 0) {
    error = "the picture has no pixels";
    return false;
  }
  // Before any sample is read: a row is kept whole, and a pipe may bring
  // samples without end.
  if (!SizeFits(*width, *height, error)) return false;
  const PictureShape shape{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height),
                           static_cast<std::uint32_t>(*maxValue)};
  // P5: exactly one white-space character separates the header from the
  // raster.
  if (!plain && !IsSpace(input.Get())) {
    error = "damaged PGM picture (bad header)";
    return false;
  }
  sink.Begin(shape);
  std::vector<std::uint8_t> raw;
  std::vector<std::uint16_t> samples;
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    if (plain ? !ReadPlainRow(input, shape, samples, error)
              : !ReadRawRow(input, shape, raw, samples, error)) {
      return false;
    }
    sink.Row(samples);
  }
  return true;
}

}  // namespace mkland
