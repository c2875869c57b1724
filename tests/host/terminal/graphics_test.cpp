/*
 * Checks the pictures sent to a terminal by decoding them back and comparing them with the machine
 * they were made from. RandomMachine supplies the same frame and colour registers to the sixel and
 * the kitty test. Sixel text goes through DecodeSixel to one register number a pixel, which is
 * compared with the frame scaled here. Kitty output is cut into its chunks, joined, decoded from
 * base64 and inflated before its colours are compared. A last test covers choosing the protocol by
 * name.
 */
#include "host/terminal/graphics.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "tests/support/pictures.h"

namespace {

using host::PixelProtocol;

// A frame of random colours through a random DAC.
pc::Machine RandomMachine() {
  pc::Machine machine;
  machine.mode = pc::kGraphicsMode;
  std::mt19937 random(3);
  // The fixed seed gives the same picture in each run. The frame uses just seven registers, 0, 37,
  // 74 and so on up to 222, while the loop below fills the whole DAC with 6-bit values.
  for (std::uint8_t& pixel : machine.frame) pixel = static_cast<std::uint8_t>(random() % 7 * 37);
  for (std::uint8_t& component : machine.dac) component = static_cast<std::uint8_t>(random() % 64);
  return machine;
}

// Reads a sixel image back: the colour register of every pixel, and the
// registers' definitions.
struct Sixel {
  int width = 0, height = 0;
  // Row by row; -1 marks a pixel that no sixel has painted.
  std::vector<int> pixels;
  std::map<int, std::array<int, 3>> registers;
};

Sixel DecodeSixel(const std::string& s) {
  Sixel image;
  EXPECT_TRUE(s.starts_with("\x1bP0;1;0q\"1;1;"));
  EXPECT_TRUE(s.ends_with("\x1b\\"));
  std::size_t at = s.find('"') + 1;
  // Reads decimal digits from `at` and stops on the first other character, so the caller has to
  // step over each separator itself.
  const auto number = [&] {
    int value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') value = value * 10 + (s[at++] - '0');
    return value;
  };
  number();  // aspect
  ++at;
  number();
  ++at;
  image.width = number();
  ++at;
  image.height = number();
  image.pixels.assign(static_cast<std::size_t>(image.width * image.height), -1);
  int colour = 0, x = 0, band = 0;
  while (at < s.size() && s[at] != '\x1b') {
    const char c = s[at++];
    if (c == '#') {
      colour = number();
      // "#37" alone selects register 37; "#37;2;r;g;b" defines it as well. Either way it is the
      // colour of the sixels that follow.
      if (at < s.size() && s[at] == ';') {
        std::array<int, 3> rgb{};
        at += 3;  // ";2;"
        for (int k = 0; k < 3; ++k) {
          rgb[k] = number();
          if (k < 2) ++at;
        }
        image.registers[colour] = rgb;
      }
    } else if (c == '$') {
      // Back to the left edge of the same band, so that another colour can be laid over the pixels
      // still unpainted.
      x = 0;
    } else if (c == '-') {
      x = 0;
      ++band;
    } else {
      int repeat = 1;
      char sixel = c;
      // A run such as "!12~" stands for twelve copies of the character after the count.
      if (c == '!') {
        repeat = number();
        sixel = s[at++];
      }
      EXPECT_TRUE(sixel >= '?' && sixel <= '~') << "sixel " << sixel;
      for (int r = 0; r < repeat; ++r, ++x) {
        for (int dy = 0; dy < 6; ++dy) {
          const int y = band * 6 + dy;
          // A sixel is six pixels in a column, the lowest bit on top: '@' minus '?' is 1, the top
          // pixel alone, and '~' gives 63, all six. The last band may reach below the picture: at
          // 200 rows it starts at 198, and its rows 200 to 203 are ignored.
          if (((sixel - '?') >> dy & 1) && y < image.height && x < image.width) {
            image.pixels[y * image.width + x] = colour;
          }
        }
      }
    }
  }
  return image;
}

struct SixelSize {
  int width, height;
};
void PrintTo(const SixelSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }

class SixelTest : public ::testing::TestWithParam<SixelSize> {};

// Every pixel painted once in its own colour register, nearest pixel
// scaling, registers as percentages of the DAC's 6-bit components.
TEST_P(SixelTest, DecodesToTheScaledFrame) {
  const pc::Machine machine = RandomMachine();
  std::string out;
  host::AppendSixelPicture(machine, GetParam().width, GetParam().height, out);
  const Sixel image = DecodeSixel(out);
  ASSERT_EQ(image.width, GetParam().width);
  ASSERT_EQ(image.height, GetParam().height);
  // This has to come before the conversion to bytes, where -1 would turn into 255 and pass for a
  // register.
  ASSERT_EQ(std::count(image.pixels.begin(), image.pixels.end(), -1), 0) << "pixels left unpainted";
  const std::vector<std::uint8_t> shown(image.pixels.begin(), image.pixels.end());
  std::vector<std::uint8_t> scaled;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      scaled.push_back(machine.frame[(y * 200 / image.height) * 320 + x * 320 / image.width]);
  }
  EXPECT_TRUE(testsupport::SamePicture(shown, scaled, image.width, "the sixels", machine.dac));
  // Registers the frame does not use must be defined too; 255, looked at below, is one of them.
  ASSERT_EQ(image.registers.size(), 256u);
  for (int i : {0, 37, 255}) {
    for (int c = 0; c < 3; ++c) {
      // Adding 31 before dividing by 63 rounds to the nearest percent: 32 gives 3231 / 63 = 51,
      // and 63 gives exactly 100.
      EXPECT_EQ(image.registers.at(i)[c], (machine.dac[i * 3 + c] * 100 + 31) / 63);
    }
  }
}

// Full size, doubled, enlarged by uneven ratios and reduced. None of the heights is a multiple of
// six, so each size ends in a partly filled band.
INSTANTIATE_TEST_SUITE_P(Sizes, SixelTest,
                         ::testing::Values(SixelSize{320, 200}, SixelSize{640, 400},
                                           SixelSize{1000, 753}, SixelSize{100, 61}));

std::vector<std::uint8_t> DecodeBase64(const std::string& text) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    // Six bits come in for each digit and a byte leaves once eight are there: "TW" is 19 and 22,
    // together 1238, and shifted right by the 4 spare bits that is 77, 'M'. Older bits left in the
    // group are cut off by the cast.
    group = group << 6 | static_cast<std::uint32_t>(kDigits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
    }
  }
  return bytes;
}

// The chunks carry the compressed 24-bit frame through the DAC, with the
// placement in cells on the first and "more" on all but the last.
TEST(Kitty, ChunksCarryTheCompressedPicture) {
  const pc::Machine machine = RandomMachine();
  std::string out;
  host::AppendKittyPicture(machine, 160, 50, out);
  std::string payload;
  std::vector<std::string> controls;
  // Each chunk is ESC _ G, the controls, a semicolon, the payload and ESC \. The next one must
  // start right after that end, so stray bytes between chunks fail the test.
  for (std::size_t at = 0; at < out.size();) {
    ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0);
    const std::size_t semicolon = out.find(';', at);
    const std::size_t end = out.find("\x1b\\", at);
    controls.push_back(out.substr(at + 3, semicolon - at - 3));
    ASSERT_LE(end - semicolon - 1, 4096u);
    payload += out.substr(semicolon + 1, end - semicolon - 1);
    at = end + 2;
  }
  // With a single chunk the first and the last would be the same, and the checks of "m=1" and
  // "m=0" could not both hold. The random frame keeps the compressed data well above one chunk.
  ASSERT_GE(controls.size(), 2u);
  EXPECT_EQ(controls.front(), "a=T,f=24,s=320,v=200,o=z,i=1,p=1,q=2,C=1,c=160,r=50,m=1");
  for (std::size_t k = 1; k + 1 < controls.size(); ++k) EXPECT_EQ(controls[k], "m=1");
  EXPECT_EQ(controls.back(), "m=0");
  // Decoded as one text: the decoder stops at the first '=', so padding inside an earlier chunk
  // would cut the picture short.
  const std::vector<std::uint8_t> packed = DecodeBase64(payload);
  std::vector<std::uint8_t> rgb(pc::kFrameSize * 3);
  // Goes in as the room in the buffer and comes back as the bytes written. Too much data makes
  // uncompress fail; too little is caught by the size check after it.
  uLongf size = static_cast<uLongf>(rgb.size());
  ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  ASSERT_EQ(size, rgb.size());
  for (std::size_t i = 0; i < pc::kFrameSize; ++i) {
    const std::uint32_t colour = pc::Colours(machine)[machine.frame[i]];
    ASSERT_EQ(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2], static_cast<int>(colour))
        << i;
  }
}

TEST(PixelProtocolNamed, OnlyTheTwoNames) {
  EXPECT_EQ(host::PixelProtocolNamed("sixel"), PixelProtocol::kSixel);
  EXPECT_EQ(host::PixelProtocolNamed("kitty"), PixelProtocol::kKitty);
  // The match is exact: capitals or a trailing space give kNone, and so does a null pointer.
  for (const char* other : {"", "cells", "SIXEL", "kitty "}) {
    EXPECT_EQ(host::PixelProtocolNamed(other), PixelProtocol::kNone) << other;
  }
  EXPECT_EQ(host::PixelProtocolNamed(nullptr), PixelProtocol::kNone);
}

}  // namespace
