// mkland's PNG decoder reads row by row with limits. A grey picture must
// give its samples by value, whatever its gamma; a colour one the grey
// that libpng's simplified reader gives (which mkland used before): every
// colour type and bit depth, with and without transparency, gamma and
// colour chunks, plain and interlaced, compared sample for sample.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tools/mkland/heightmap.h"
#include "tools/mkland/picture.h"
#include "tools/mkland/resample.h"

namespace mkland {
namespace {

namespace fs = std::filesystem;

// One layout of PNG to write and read back. The name goes into the test's name and the temporary
// file's name, so it keeps to letters, digits and underscores.
struct Kind {
  const char* name;
  int colourType;
  int bitDepth;
  bool transparency;  // a tRNS chunk
};

// The chunks that tell a reader how stored samples relate to light. They leave the samples
// themselves alone, so a grey picture must read the same under each set, while a colour one may
// change with them.
struct ColourChunks {
  const char* name;
  // In libpng's fixed point, where 100000 stands for 1.0: 45455 is a gamma of about 1/2.2.
  png_fixed_point gamma;  // 0: no gAMA chunk
  bool srgb;              // an sRGB chunk
  bool primaries;         // a cHRM chunk of other primaries than sRGB's
};

// GoogleTest finds these overloads by the argument's type, so they must stay in the namespace of
// the structs. Without them it would print a parameter as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
void PrintTo(const ColourChunks& chunks, std::ostream* out) { *out << chunks.name; }

// Both the pixel test and the height test run over this whole table, so a new entry adds cases to
// each. Names must stay distinct, as GoogleTest refuses two cases of one name.
const ColourChunks kColourChunks[] = {
    {"plain", 0, false, false},       {"gamma045", 45455, false, false},
    {"gamma1", 100000, false, false}, {"gamma08", 80000, false, false},
    {"srgb", 0, true, false},         {"primaries", 45455, false, true},
};

// Call this after png_set_IHDR and before the header is written: it only fills `info`, and the
// chunks reach the file with the rest of it.
void SetColourChunks(png_structp png, png_infop info, const ColourChunks& chunks) {
  if (chunks.gamma != 0) png_set_gAMA_fixed(png, info, chunks.gamma);
  if (chunks.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (chunks.primaries) {
    // White point first, then x and y of red, green and blue, again in units of 1/100000. Red's x
    // is 0.68 here, where sRGB has 0.64.
    png_set_cHRM_fixed(png, info, 31270, 32900, 68000, 32000, 21000, 71000, 15000, 6000);
  }
}

// 13 is no multiple of 8, so rows of 1, 2 and 4 bits end inside a byte and leave padding bits to
// be ignored. Both sides are above 8, so all seven Adam7 passes hold pixels and the pattern is
// also cut short at the edges.
constexpr png_uint_32 kWidth = 13;
constexpr png_uint_32 kHeight = 11;

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    // Plain grey, and palette pictures too: their one sample per pixel is an index.
    default:
      return 1;
  }
}

// Bytes of which a quarter are 0 and a quarter 255, so that alpha is as
// often fully transparent or opaque as in between.
std::vector<png_byte> Noise(std::size_t count, std::mt19937& random) {
  std::vector<png_byte> bytes(count);
  for (png_byte& byte : bytes) {
    const auto value = static_cast<std::uint32_t>(random());
    // The two lowest bits choose the case and bits 8 to 15 give the value, so the choice does not
    // show in the byte: 0x1236 leaves 2 when divided by 4 and becomes 0x12.
    byte = static_cast<png_byte>(value % 4 == 0 ? 0 : value % 4 == 1 ? 255 : value >> 8);
  }
  return bytes;
}

std::size_t RowBytes(const Kind& kind) {
  // Bits rounded up to whole bytes, as PNG packs a row: 13 pixels of 4 bits are 52 bits, and (52 +
  // 7) / 8 gives 7 bytes.
  return (kWidth * static_cast<std::size_t>(Channels(kind.colourType) * kind.bitDepth) + 7) / 8;
}

// The pixels of a picture of `kind` as the file holds them: random, and
// the same every time.
std::vector<png_byte> Pixels(const Kind& kind) {
  // The seed depends on the kind alone. WritePng and ByValueGrey each call this for themselves and
  // must get the same bytes, or the expected samples would belong to another picture.
  std::mt19937 random(static_cast<std::uint32_t>(kind.colourType * 100 + kind.bitDepth));
  return Noise(RowBytes(kind) * kHeight, random);
}

// Sample `index` of a row, counted across its channels, at the file's depth.
std::uint32_t Sample(const png_byte* row, std::size_t index, int bitDepth) {
  // PNG stores 16-bit samples with the high byte first.
  if (bitDepth == 16) return std::uint32_t{row[2 * index]} << 8 | row[2 * index + 1];
  const std::size_t bit = index * static_cast<std::size_t>(bitDepth);
  // The leftmost sample sits in the highest bits. At 2 bits, sample 5 starts at bit 10, which is
  // bit 2 of byte 1, so that byte is shifted right by 8 - 2 - 2 = 4 and masked with 3. Depths up
  // to 8 divide 8, so no sample crosses a byte.
  return (row[bit / 8] >> (8 - bitDepth - static_cast<int>(bit % 8))) & ((1u << bitDepth) - 1);
}

// The first pixel's grey, which a tRNS chunk makes transparent.
png_uint_16 TransparentGrey(const Kind& kind, const std::vector<png_byte>& pixels) {
  // Kept at the file's depth, not widened, because that is how a tRNS chunk states it and how
  // ByValueGrey compares it.
  return static_cast<png_uint_16>(Sample(pixels.data(), 0, kind.bitDepth));
}

// A grey picture by value: samples widened to 8 bits (16 stay 16), laid
// on black in proportion to their alpha.
std::vector<std::uint16_t> ByValueGrey(const Kind& kind, std::uint32_t& maxValue) {
  const std::vector<png_byte> pixels = Pixels(kind);
  const std::uint32_t depthMax = (1u << kind.bitDepth) - 1;
  maxValue = kind.bitDepth == 16 ? 65535 : 255;
  // Exact for the depths used, since 255 is a multiple of 1, 3, 15 and 255: a 4-bit 5 becomes 5 *
  // 255 / 15 = 85. At 16 bits the product is at most 65535 * 65535, which still fits in 32 bits.
  const auto widened = [&](std::uint32_t sample) { return sample * maxValue / depthMax; };
  const std::size_t channels = static_cast<std::size_t>(Channels(kind.colourType));
  std::vector<std::uint16_t> samples;
  for (png_uint_32 y = 0; y < kHeight; ++y) {
    const png_byte* row = &pixels[y * RowBytes(kind)];
    for (png_uint_32 x = 0; x < kWidth; ++x) {
      const std::uint32_t grey = Sample(row, x * channels, kind.bitDepth);
      // Without an alpha channel the pixel counts as opaque, and the blend below then returns the
      // widened grey unchanged.
      std::uint32_t alpha = channels == 2 ? Sample(row, x * channels + 1, kind.bitDepth) : depthMax;
      if (kind.transparency && grey == TransparentGrey(kind, pixels)) alpha = 0;
      samples.push_back(
          static_cast<std::uint16_t>((widened(grey) * widened(alpha) + maxValue / 2) / maxValue));
    }
  }
  return samples;
}

// A PNG of `kind` with its Pixels; the transparent colour of a tRNS chunk
// is that of the first pixel, so that it occurs. libpng aborts the test on
// an error.
void WritePng(const fs::path& path, const Kind& kind, const ColourChunks& chunks, int interlace) {
  // One more than the seed in Pixels, so that the palette and its alphas do not repeat the bytes
  // of the pixels.
  std::mt19937 random(static_cast<std::uint32_t>(kind.colourType * 100 + kind.bitDepth + 1));
  const std::size_t rowBytes = RowBytes(kind);
  std::vector<png_byte> pixels = Pixels(kind);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  // An ASSERT_ macro returns from this function only, not from the test that called it, and needs
  // the function to return void.
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, kWidth, kHeight, kind.bitDepth, kind.colourType, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // One entry for each value an index can take, so random pixel bytes cannot point past the
  // palette: 2 entries at 1 bit, 256 at 8 bits. Other colour types build it too but do not write
  // it.
  std::vector<png_color> palette(std::size_t{1} << kind.bitDepth);
  std::vector<png_byte> alphas = Noise(palette.size(), random);
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
    const std::vector<png_byte> colours = Noise(palette.size() * 3, random);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      palette[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  if (kind.transparency) {
    // The first samples of the first pixel, at the file's depth: 0, 1 and 2 are its red, green and
    // blue in an RGB picture.
    const auto sample = [&](std::size_t i) {
      return static_cast<png_uint_16>(Sample(pixels.data(), i, kind.bitDepth));
    };
    png_color_16 colour{};
    colour.gray = TransparentGrey(kind, pixels);
    colour.red = sample(0);
    colour.green = kind.colourType == PNG_COLOR_TYPE_RGB ? sample(1) : 0;
    colour.blue = kind.colourType == PNG_COLOR_TYPE_RGB ? sample(2) : 0;
    // The chunk has two forms: a palette picture lists one alpha for each entry, while a grey or
    // RGB one names a single colour to be fully transparent. PNG allows no tRNS chunk beside an
    // alpha channel, so kinds with alpha must leave `transparency` false.
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else {
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  SetColourChunks(png, info, chunks);
  std::vector<png_bytep> rows(kHeight);
  for (png_uint_32 y = 0; y < kHeight; ++y) rows[y] = &pixels[y * rowBytes];
  // libpng keeps the pointers and does not copy the rows, so `rows` and `pixels` must live until
  // png_write_png returns. Handing over the whole picture lets libpng make the Adam7 passes
  // itself.
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last bytes, so it must come before the file is read, and a failed write
  // can show up only here.
  ASSERT_EQ(std::fclose(file), 0);
}

// The grey of libpng's simplified reader, as mkland took it.
std::vector<std::uint16_t> SimplifiedGrey(const fs::path& path, std::uint32_t& maxValue) {
  png_image image{};
  // libpng refuses a png_image whose version is not set; the other fields must start at zero.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // At this point `format` describes the file, with the linear flag set for 16-bit samples. It
  // must be read before the next line replaces it with the format wanted.
  const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  image.format = wide ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  maxValue = wide ? 65535 : 255;
  std::vector<std::uint16_t> samples(std::size_t{image.width} * image.height);
  // The zeros matter. With no background given, the 8-bit reader lays transparent pixels on what
  // the buffer already holds, so zeros make that black; linear output is laid on black in any
  // case.
  std::vector<png_byte> narrow(samples.size());
  const int read = png_image_finish_read(
      &image, nullptr,
      wide ? static_cast<void*>(samples.data()) : static_cast<void*>(narrow.data()), 0, nullptr);
  // An empty result stands for failure, which the callers notice by its size.
  if (read == 0) return {};
  if (!wide) samples.assign(narrow.begin(), narrow.end());
  return samples;
}

// Joins the rows end to end in the order they arrive, so the sample at x, y ends up at y * width +
// x if the reader delivers rows from top to bottom, interlaced or not.
struct Collected : PictureSink {
  void Begin(const PictureShape& begun) override { shape = begun; }
  void Row(std::span<const std::uint16_t> row) override {
    samples.insert(samples.end(), row.begin(), row.end());
  }
  PictureShape shape;
  std::vector<std::uint16_t> samples;
};

class PngTest : public testing::TestWithParam<std::tuple<Kind, ColourChunks, int>> {};

TEST_P(PngTest, GreyByValueColourAsTheSimplifiedReader) {
  const auto& [kind, chunks, interlace] = GetParam();
  // The process id keeps tests running side by side in several processes apart. The plain and
  // interlaced cases share a name, which works because one process runs them in turn and each
  // writes its file anew.
  const fs::path path = fs::temp_directory_path() / ("png_test_" + std::to_string(::getpid()) +
                                                     "_" + kind.name + "_" + chunks.name + ".png");
  WritePng(path, kind, chunks, interlace);
  std::uint32_t maxValue = 0;
  // The colour bit is set for RGB, RGBA and palette pictures, and clear for grey with or without
  // alpha. Both helpers also set maxValue, which is compared with the reader's below.
  const std::vector<std::uint16_t> expected = (kind.colourType & PNG_COLOR_MASK_COLOR) != 0
                                                  ? SimplifiedGrey(path, maxValue)
                                                  : ByValueGrey(kind, maxValue);
  ASSERT_FALSE(expected.empty());
  Collected collected;
  std::string error;
  const bool read = ReadPicture(path.string(), collected, error);
  // Removed before the result is checked, so that a failed read leaves no file behind.
  fs::remove(path);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(collected.shape.width, kWidth);
  EXPECT_EQ(collected.shape.height, kHeight);
  EXPECT_EQ(collected.shape.maxValue, maxValue);
  ASSERT_EQ(collected.samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(collected.samples[i], expected[i]) << "at x " << i % kWidth << ", y " << i / kWidth;
  }
}

// 19 kinds, 6 sets of chunks and 2 interlace modes make 228 cases, with names such as
// rgb8_trns_srgb_interlaced. The kind grey2 has a tRNS chunk as well, though its name does not say
// so.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngTest,
    testing::Combine(testing::Values(Kind{"grey1", PNG_COLOR_TYPE_GRAY, 1, false},
                                     Kind{"grey2", PNG_COLOR_TYPE_GRAY, 2, true},
                                     Kind{"grey4", PNG_COLOR_TYPE_GRAY, 4, false},
                                     Kind{"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
                                     Kind{"grey8_trns", PNG_COLOR_TYPE_GRAY, 8, true},
                                     Kind{"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
                                     Kind{"grey16_trns", PNG_COLOR_TYPE_GRAY, 16, true},
                                     Kind{"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                                     Kind{"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
                                     Kind{"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
                                     Kind{"rgb8_trns", PNG_COLOR_TYPE_RGB, 8, true},
                                     Kind{"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
                                     Kind{"rgb16_trns", PNG_COLOR_TYPE_RGB, 16, true},
                                     Kind{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
                                     Kind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
                                     Kind{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false},
                                     Kind{"palette4_trns", PNG_COLOR_TYPE_PALETTE, 4, true},
                                     Kind{"palette8", PNG_COLOR_TYPE_PALETTE, 8, false},
                                     Kind{"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, true}),
                     testing::ValuesIn(kColourChunks),
                     testing::Values(PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7)),
    [](const testing::TestParamInfo<PngTest::ParamType>& param) {
      return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name +
             (std::get<2>(param.param) == PNG_INTERLACE_NONE ? "" : "_interlaced");
    });

// Every grey with every alpha, where random pixels would miss most of the
// values that transparency on black can come to: heights in proportion to
// their alpha, grey made from colour as the simplified reader lays it.
struct EveryPair {
  const char* name;
  png_uint_32 format;  // as libpng's simplified writer takes it
};

void PrintTo(const EveryPair& kind, std::ostream* out) { *out << kind.name; }

class EveryPairTest : public testing::TestWithParam<EveryPair> {};

TEST_P(EveryPairTest, GreyOnBlack) {
  const EveryPair& kind = GetParam();
  const fs::path path =
      fs::temp_directory_path() / ("png_test_" + std::to_string(::getpid()) + kind.name + ".png");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 256;
  image.height = 256;
  image.format = kind.format;
  const int channels = PNG_IMAGE_SAMPLE_CHANNELS(kind.format);
  std::vector<png_byte> pixels;
  // Row number is alpha and column number is grey, so sample i has grey i % 256 and alpha i / 256;
  // the expected values and the failure message rely on this order.
  for (int alpha = 0; alpha < 256; ++alpha) {
    for (int grey = 0; grey < 256; ++grey) {
      // The grey fills each channel but the last: once for grey with alpha, three times for RGBA,
      // where equal red, green and blue make a neutral colour.
      pixels.insert(pixels.end(), static_cast<std::size_t>(channels - 1),
                    static_cast<png_byte>(grey));
      pixels.push_back(static_cast<png_byte>(alpha));
    }
  }
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
  std::uint32_t maxValue = 0;
  std::vector<std::uint16_t> expected;
  if ((kind.format & PNG_FORMAT_FLAG_COLOR) != 0) {
    expected = SimplifiedGrey(path, maxValue);
  } else {
    for (int alpha = 0; alpha < 256; ++alpha) {
      for (int grey = 0; grey < 256; ++grey) {
        // Rounded to the nearest by adding half of 255: grey 3 at alpha 50 is 150 / 255 = 0.59,
        // and (150 + 127) / 255 gives 1.
        expected.push_back(static_cast<std::uint16_t>((grey * alpha + 127) / 255));
      }
    }
  }
  Collected collected;
  std::string error;
  const bool read = ReadPicture(path.string(), collected, error);
  fs::remove(path);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(collected.samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(collected.samples[i], expected[i]) << "grey " << i % 256 << ", alpha " << i / 256;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryPairTest,
                         testing::Values(EveryPair{"greyalpha", PNG_FORMAT_GA},
                                         EveryPair{"colouralpha", PNG_FORMAT_RGBA}),
                         [](const testing::TestParamInfo<EveryPair>& param) {
                           return std::string(param.param.name);
                         });

// A height picture holds heights: the same grey picture, opaque or not, at
// 8 bits and at 16 (each sample s as s * 257, as ImageMagick widens it),
// with any gamma or colour chunk, gives the same map, its samples by
// value. 320x200 pixels pass through the resampler unchanged.
class HeightPngTest : public testing::TestWithParam<std::tuple<int, bool, ColourChunks>> {};

TEST_P(HeightPngTest, SameMapAtEightAndSixteenBitsWhateverTheGamma) {
  const auto& [bitDepth, alpha, chunks] = GetParam();
  constexpr png_uint_32 kMapWidth = 320;
  constexpr png_uint_32 kMapHeight = 200;
  // 7 has no factor in common with 256, so the 320 columns of a row pass through all 256 greys;
  // the opacity below, growing by 1 per column, does the same.
  const auto grey = [](png_uint_32 x, png_uint_32 y) { return (x * 7 + y * 3) % 256; };
  const auto opacity = [](png_uint_32 x, png_uint_32 y) { return (x + y * 5) % 256; };
  const fs::path path = fs::temp_directory_path() /
                        ("png_test_" + std::to_string(::getpid()) + "_height_" +
                         std::to_string(bitDepth) + (alpha ? "a_" : "_") + chunks.name + ".png");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, kMapWidth, kMapHeight, bitDepth,
               alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  SetColourChunks(png, info, chunks);
  png_write_info(png, info);
  std::vector<png_byte> row;
  for (png_uint_32 y = 0; y < kMapHeight; ++y) {
    row.clear();
    for (png_uint_32 x = 0; x < kMapWidth; ++x) {
      for (const png_uint_32 sample : {grey(x, y), opacity(x, y)}) {
        row.insert(row.end(), static_cast<std::size_t>(bitDepth / 8),
                   static_cast<png_byte>(sample));  // s * 257: s in both bytes
        // Without alpha only the grey is stored. The row must match the size that the header
        // promises, as png_write_row takes its length from there: 320 bytes for 8-bit grey, 1280
        // for 16-bit grey with alpha.
        if (!alpha) break;
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  ASSERT_EQ(std::fclose(file), 0);

  // The resampler is itself the sink, so rows go straight into it, and the map is taken only once
  // the reading has succeeded.
  Resampler resampler;
  std::string error;
  const bool read = ReadPicture(path.string(), resampler, error);
  fs::remove(path);
  ASSERT_TRUE(read) << error;
  const HeightMap map = resampler.Map();
  for (png_uint_32 y = 0; y < kMapHeight; ++y) {
    for (png_uint_32 x = 0; x < kMapWidth; ++x) {
      // One formula serves both depths because 65535 is 255 * 257: grey 100 at opacity 51 gives
      // 5100 / 255 = 20, and at 16 bits 25700 * 13107 / 65535 = 5140, which is 20 * 257.
      const png_uint_32 height = alpha ? (grey(x, y) * opacity(x, y) + 127) / 255 : grey(x, y);
      ASSERT_EQ(map[y * kMapWidth + x], height) << "at x " << x << ", y " << y;
    }
  }
}

// Two depths, with and without alpha, under 6 sets of chunks: 24 cases, with names such as
// greyalpha16_gamma08.
INSTANTIATE_TEST_SUITE_P(Depths, HeightPngTest,
                         testing::Combine(testing::Values(8, 16), testing::Bool(),
                                          testing::ValuesIn(kColourChunks)),
                         [](const testing::TestParamInfo<HeightPngTest::ParamType>& param) {
                           return "grey" + std::string(std::get<1>(param.param) ? "alpha" : "") +
                                  std::to_string(std::get<0>(param.param)) + "_" +
                                  std::get<2>(param.param).name;
                         });

}  // namespace
}  // namespace mkland
