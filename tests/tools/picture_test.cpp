// The size limit that mkland's picture reader keeps for both formats,
// judged from the header before any sample is read: the most pixels and
// the longest side, each just reached and just passed.
#include "tools/mkland/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/support/process.h"

namespace mkland {
namespace {

struct SizeCase {
  const char* name;
  std::string header;   // the whole file: a header with no samples
  const char* message;  // how the reader's message starts after "picture: "
};

void PrintTo(const SizeCase& size, std::ostream* out) { *out << size.name; }

std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The signature and an IHDR chunk of 8-bit grey (its CRC is not looked at
// before the size is).
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + BigEndian(width) + BigEndian(height) +
         std::string("\x08\0\0\0\0\0\0\0\0", 9);
}

class SizeLimitTest : public testing::TestWithParam<SizeCase> {};

// A picture within the limit is read until its samples run out; one past
// it is refused as too large.
TEST_P(SizeLimitTest, RefusedFromTheHeaderOnlyPastTheLimit) {
  const SizeCase& size = GetParam();
  const testsupport::TempDir folder;
  const std::string path = (folder.path() / "picture").string();
  std::ofstream(path, std::ios::binary) << size.header;
  struct : PictureSink {
    void Begin(const PictureShape&) override {}
    void Row(std::span<const std::uint16_t>) override {}
  } sink;
  std::string error;
  EXPECT_FALSE(ReadPicture(path, sink, error));
  EXPECT_TRUE(error.starts_with(path + ": " + size.message)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SizeLimitTest,
    testing::Values(
        SizeCase{"png_8192x8192", PngHeader(8192, 8192), "damaged PNG picture"},
        SizeCase{"png_8193x8192", PngHeader(8193, 8192), "picture too large (8193x8192)"},
        SizeCase{"png_8192x8193", PngHeader(8192, 8193), "picture too large"},
        SizeCase{"png_1000000x67", PngHeader(1000000, 67), "damaged PNG picture"},
        SizeCase{"png_1000001x1", PngHeader(1000001, 1), "picture too large"},
        SizeCase{"pgm_8192x8192", "P5 8192 8192 255\n", "damaged PGM picture"},
        SizeCase{"pgm_8193x8192", "P5 8193 8192 255\n", "picture too large (8193x8192)"},
        SizeCase{"pgm_plain_8192x8193", "P2 8192 8193 255\n", "picture too large"},
        SizeCase{"pgm_1000000x67", "P5 1000000 67 65535\n", "damaged PGM picture"},
        SizeCase{"pgm_1x1000001", "P2 1 1000001 255\n", "picture too large"},
        SizeCase{"pgm_4294967295x1", "P2 4294967295 1 255\n", "picture too large"}),
    [](const testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace mkland
