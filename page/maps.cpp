// The page's map maker: mkland's own code in the page, so that a map made
// there has the bytes that mkland makes. The page (web/maps.js)
// calls these with buffers in the module's memory; a map is 64000 bytes.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "tools/mkland/heightmap.h"
#include "tools/mkland/pgm_picture.h"
#include "tools/mkland/picture.h"
#include "tools/mkland/png_picture.h"
#include "tools/mkland/resample.h"
#include "tools/mkland/terrain.h"

namespace {

// The browser decodes a PNG into 8-bit RGBA as the file holds it; mkland
// reads it through libpng's simplified reader, which this follows. libpng
// takes 8-bit samples as sRGB, which it treats as a power of 2.2 (its gamma
// of 0.45455), and weighs colour into grey in linear light in 8 bits, by
// tables; parts not opaque it lays on black through the true sRGB curve.
using GammaTable = std::array<std::uint8_t, 256>;

// libpng's 8-bit gamma table: 255 x (i / 255)^power, rounded.
GammaTable PowerTable(double power) {
  GammaTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double v = 255 * std::pow(static_cast<double>(i) / 255, power);
    table[i] = static_cast<std::uint8_t>(std::floor(v + 0.5));
  }
  return table;
}

constexpr double kFileGamma = 0.45455;
const GammaTable kToLinear = PowerTable(1 / kFileGamma);
const GammaTable kFromLinear = PowerTable(kFileGamma);

// libpng's default weights of red, green and blue (Rec. 709's), in 1/32768.
constexpr int kRedWeight = 6968;
constexpr int kGreenWeight = 23434;
constexpr int kBlueWeight = 2366;

double SrgbToLinear(std::uint8_t sample) {
  const double v = sample / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t LinearToSrgb(double linear) {
  const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::clamp(std::round(v * 255), 0.0, 255.0));
}

std::uint16_t Grey(const std::uint8_t* rgba) {
  const std::uint8_t red = rgba[0], green = rgba[1], blue = rgba[2], alpha = rgba[3];
  // Grey pixels, which height pictures have, keep their value.
  const std::uint8_t grey =
      red == green && green == blue
          ? red
          : kFromLinear[(kRedWeight * kToLinear[red] + kGreenWeight * kToLinear[green] +
                         kBlueWeight * kToLinear[blue] + 16384) >>
                        15];
  return alpha == 255 ? grey : LinearToSrgb(SrgbToLinear(grey) * alpha / 255);
}

void CopyMap(const mkland::HeightMap& made, std::uint8_t* map) {
  std::memcpy(map, made.data(), made.size());
}

// The picture being fitted onto the map, a few rows at a time.
mkland::Resampler resampler;
std::vector<std::uint16_t> greyRow;

// What the last picture was refused for, until the page has read it.
std::string refusal;

std::uint32_t BigEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Where the page puts a picked PGM file for mkland's reader: a name of its
// own, since the visitor's (say "tmp", or ".") may name a folder of the
// module's files.
constexpr char kPicturePath[] = "/picked-picture";

// Hands the picture's rows to the resampler and notes whether its header
// was good enough to begin one.
class BeginWatch final : public mkland::PictureSink {
 public:
  void Begin(const mkland::PictureShape& shape) override {
    began = true;
    resampler.Begin(shape);
  }
  void Row(std::span<const std::uint16_t> samples) override { resampler.Row(samples); }

  bool began = false;
};

}  // namespace

extern "C" {

// The fractal landscape of `seed` with mkland's default roughness, as
// `mkland --seed=N` makes it.
EMSCRIPTEN_KEEPALIVE void map_from_seed(std::uint32_t seed, std::uint8_t* map) {
  CopyMap(mkland::MakeTerrain(seed, mkland::kDefaultRoughness), map);
}

// What a file is, from its first `size` bytes (8 are enough): 1 a PNG
// picture, 2 a PGM picture, 0 neither.
EMSCRIPTEN_KEEPALIVE int map_file_kind(const std::uint8_t* start, std::size_t size) {
  const std::span<const std::uint8_t> bytes(start, size);
  return mkland::IsPng(bytes) ? 1 : mkland::IsPgm(bytes) ? 2 : 0;
}

// A PNG picture that the browser decodes, fitted onto the map as
// `mkland --from` fits it: begins a picture of `width` x `height`.
EMSCRIPTEN_KEEPALIVE void map_picture_begin(std::uint32_t width, std::uint32_t height) {
  resampler.Begin({width, height, 255});
  greyRow.resize(width);
}

// The picture's next `rows` rows, RGBA pixels that are not premultiplied.
EMSCRIPTEN_KEEPALIVE void map_picture_rows(const std::uint8_t* rgba, int rows) {
  for (int row = 0; row < rows; ++row) {
    for (std::uint16_t& sample : greyRow) {
      sample = Grey(rgba);
      rgba += 4;
    }
    resampler.Row(greyRow);
  }
}

// The map, once the picture's rows have all come.
EMSCRIPTEN_KEEPALIVE void map_picture_end(std::uint8_t* map) { CopyMap(resampler.Map(), map); }

// Why mkland refuses a PNG picture for its size, from the file's first
// `size` bytes (24 hold the header's size), before anything is decoded:
// "picture too large (WxH)", or null when the size is within its limits
// or the header is not where it must be (the decoder's to say then).
EMSCRIPTEN_KEEPALIVE const char* map_png_size_refusal(const std::uint8_t* start, std::size_t size) {
  constexpr std::size_t kHeaderEnd = 24;
  if (size < kHeaderEnd || std::memcmp(start + 12, "IHDR", 4) != 0) return nullptr;
  const std::uint32_t width = BigEndian(start + 16);
  const std::uint32_t height = BigEndian(start + 20);
  if (mkland::SizeFits(width, height, refusal)) return nullptr;
  return refusal.c_str();
}

// The PGM picture that the page wrote to kPicturePath as the map, read by
// mkland's own reader as `mkland --from` reads it (this build has no PNG
// decoder of its own); null, or why the picture is refused, in mkland's
// words with the visitor's file `name` for the path. `*began` tells
// whether the header was good, so that the page, having written only the
// file's start, knows to write the rest and read it again.
EMSCRIPTEN_KEEPALIVE const char* map_from_picked_file(const char* name, std::uint8_t* map,
                                                      bool* began) {
  BeginWatch sink;
  const bool read = mkland::ReadPicture(kPicturePath, sink, refusal);
  *began = sink.began;
  if (!read) {
    refusal.replace(0, std::strlen(kPicturePath), name);
    return refusal.c_str();
  }
  CopyMap(resampler.Map(), map);
  return nullptr;
}

// Where the page writes a picked PGM file (a C string).
EMSCRIPTEN_KEEPALIVE const char* map_picked_file_path() { return kPicturePath; }

}  // extern "C"
