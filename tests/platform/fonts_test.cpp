#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Glyph = std::span<const std::uint8_t>;

// The glyph of a code in the font of that height (8 or 16 rows).
Glyph GlyphOf(int height, int code) {
  const std::uint8_t* font = height == 8 ? pc::kFont8x8.data() : pc::kFont8x16.data();
  return Glyph(font + code * height, static_cast<std::size_t>(height));
}

bool Pixel(Glyph glyph, int row, int column) { return (glyph[row] >> (7 - column) & 1) != 0; }

int Ink(Glyph glyph) {
  int lit = 0;
  for (std::uint8_t row : glyph) lit += std::popcount(row);
  return lit;
}

int FirstInkRow(Glyph glyph) {
  for (std::size_t row = 0; row < glyph.size(); ++row) {
    if (glyph[row] != 0) return static_cast<int>(row);
  }
  return -1;
}

// The longest run of rows with ink in one column.
int LongestVerticalStroke(Glyph glyph) {
  int longest = 0;
  for (int column = 0; column < 8; ++column) {
    int run = 0;
    for (std::size_t row = 0; row < glyph.size(); ++row) {
      run = Pixel(glyph, static_cast<int>(row), column) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// The longest run of rows in which two neighbouring columns both have ink:
// the height of the tallest stroke two pixels wide.
int LongestDoubleStroke(Glyph glyph) {
  int longest = 0;
  for (int column = 0; column < 7; ++column) {
    int run = 0;
    for (std::size_t row = 0; row < glyph.size(); ++row) {
      const int r = static_cast<int>(row);
      run = Pixel(glyph, r, column) && Pixel(glyph, r, column + 1) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

bool HasFullRow(Glyph glyph) {
  for (std::uint8_t row : glyph) {
    if (row == 0xFF) return true;
  }
  return false;
}

// Where a font puts its letters: the top row of capitals and digits, the
// top row of the lower case body, and the baseline.
struct Metrics {
  int capTop;
  int xTop;
  int baseline;
};

Metrics MetricsOf(int height) { return height == 8 ? Metrics{0, 2, 6} : Metrics{2, 5, 11}; }

class FontTest : public testing::TestWithParam<int> {
 protected:
  int height() const { return GetParam(); }
  Glyph Of(int code) const { return GlyphOf(height(), code); }
};

TEST_P(FontTest, OnlyNullSpaceAndNoBreakSpaceAreBlank) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(Ink(Of(code)) == 0, code == 0x00 || code == 0x20 || code == 0xFF) << "code " << code;
  }
}

// A font that lacks a character may show another one's glyph in its place
// (a double line as a single one, a triangle as an arrow): every code has a
// glyph of its own.
TEST_P(FontTest, NoTwoCodesShareAGlyph) {
  std::map<std::array<std::uint8_t, 16>, int> firstCode;  // rows, padded
  for (int code = 0; code < 256; ++code) {
    Glyph glyph = Of(code);
    if (Ink(glyph) == 0) continue;
    std::array<std::uint8_t, 16> rows{};
    std::copy(glyph.begin(), glyph.end(), rows.begin());
    const auto [it, added] = firstCode.emplace(rows, code);
    EXPECT_TRUE(added) << "code " << code << " looks like code " << it->second;
  }
}

TEST_P(FontTest, GlyphSpotChecks) {
  // Strokes that run the whole height of a capital.
  const int capHeight = height() == 8 ? 7 : 10;
  EXPECT_GE(LongestVerticalStroke(Of('|')), capHeight);
  EXPECT_GE(LongestVerticalStroke(Of('I')), capHeight);
  for (std::uint8_t row : Of(0xDB)) EXPECT_EQ(row, 0xFF);  // full block
  EXPECT_TRUE(HasFullRow(Of(0xC4)));                       // horizontal line
}

TEST_P(FontTest, PrintableAsciiGlyphsDiffer) {
  for (int a = 0x21; a < 0x7F; ++a) {
    for (int b = a + 1; b < 0x7F; ++b) {
      EXPECT_FALSE(std::ranges::equal(Of(a), Of(b))) << char(a) << " looks like " << char(b);
    }
  }
}

// Capitals and digits start on one row, the lower case body on another, and
// all letters share one baseline: only descenders reach below it.
TEST_P(FontTest, LettersLineUpOnCapLineXHeightAndBaseline) {
  const Metrics metrics = MetricsOf(height());
  constexpr std::string_view kDescenders = "gjpqyQ";
  for (int code : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    EXPECT_EQ(FirstInkRow(Of(code)), metrics.capTop) << char(code);
  }
  for (int code : std::string_view("acemnorsuvwxz")) {
    EXPECT_EQ(FirstInkRow(Of(code)), metrics.xTop) << char(code);
  }
  for (int code :
       std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
    Glyph glyph = Of(code);
    bool below = false;
    for (int row = metrics.baseline + 1; row < height(); ++row) below = below || glyph[row] != 0;
    EXPECT_EQ(below, kDescenders.find(char(code)) != std::string_view::npos) << char(code);
    EXPECT_NE(glyph[metrics.baseline], 0) << char(code);
  }
}

// The VGA look: the letters' strokes are two pixels wide, over at least the
// straight part of a round letter's body.
TEST_P(FontTest, LetterStrokesAreTwoPixelsWide) {
  const int straight = height() == 8 ? 3 : 5;
  for (char letter : std::string_view("Inmemoryf")) {
    EXPECT_GE(LongestDoubleStroke(Of(letter)), straight) << letter;
  }
}

// The box-drawing pieces, by the lines that leave the cell through its top,
// bottom, left and right edges: '.' none, 's' single, 'd' double.
struct BoxPiece {
  int code;
  std::string_view arms;  // up, down, left, right
};
constexpr BoxPiece kBoxPieces[] = {
    {0xB3, "ss.."}, {0xB4, "sss."}, {0xB5, "ssd."}, {0xB6, "dds."}, {0xB7, ".ds."}, {0xB8, ".sd."},
    {0xB9, "ddd."}, {0xBA, "dd.."}, {0xBB, ".dd."}, {0xBC, "d.d."}, {0xBD, "d.s."}, {0xBE, "s.d."},
    {0xBF, ".ss."}, {0xC0, "s..s"}, {0xC1, "s.ss"}, {0xC2, ".sss"}, {0xC3, "ss.s"}, {0xC4, "..ss"},
    {0xC5, "ssss"}, {0xC6, "ss.d"}, {0xC7, "dd.s"}, {0xC8, "d..d"}, {0xC9, ".d.d"}, {0xCA, "d.dd"},
    {0xCB, ".ddd"}, {0xCC, "dd.d"}, {0xCD, "..dd"}, {0xCE, "dddd"}, {0xCF, "s.dd"}, {0xD0, "d.ss"},
    {0xD1, ".sdd"}, {0xD2, ".dss"}, {0xD3, "d..s"}, {0xD4, "s..d"}, {0xD5, ".s.d"}, {0xD6, ".d.s"},
    {0xD7, "ddss"}, {0xD8, "ssdd"}, {0xD9, "s.s."}, {0xDA, ".s.s"},
};

// A line that leaves a box-drawing cell at one edge meets the line of the
// same kind in the neighbouring cell: at the left and right edges on the
// rows of the horizontal single or double line, at the top and bottom on the
// columns of the vertical one; where no line leaves, the edge is blank.
TEST_P(FontTest, BoxDrawingJoinsCellToCell) {
  const auto columnOf = [](Glyph glyph, int column) {
    std::uint32_t rows = 0;
    for (std::size_t row = 0; row < glyph.size(); ++row) {
      if (Pixel(glyph, static_cast<int>(row), column)) rows |= 1u << row;
    }
    return rows;
  };
  const auto kind = [](char arm) { return arm == '.' ? 0 : arm == 's' ? 1 : 2; };
  const std::uint32_t across[] = {0, columnOf(Of(0xC4), 0), columnOf(Of(0xCD), 0)};
  const std::uint8_t along[] = {0, Of(0xB3)[0], Of(0xBA)[0]};
  EXPECT_NE(across[1], 0u);
  EXPECT_NE(across[2], 0u);
  EXPECT_NE(across[1], across[2]);
  EXPECT_NE(along[1], 0);
  EXPECT_NE(along[2], 0);
  EXPECT_NE(along[1], along[2]);
  for (const BoxPiece& piece : kBoxPieces) {
    Glyph glyph = Of(piece.code);
    EXPECT_EQ(glyph.front(), along[kind(piece.arms[0])]) << "top edge of " << piece.code;
    EXPECT_EQ(glyph.back(), along[kind(piece.arms[1])]) << "bottom edge of " << piece.code;
    EXPECT_EQ(columnOf(glyph, 0), across[kind(piece.arms[2])]) << "left edge of " << piece.code;
    EXPECT_EQ(columnOf(glyph, 7), across[kind(piece.arms[3])]) << "right edge of " << piece.code;
  }
}

// The upper and lower half blocks split the cell at one row near its middle
// and together fill it; the left and right halves split it at column 4.
TEST_P(FontTest, BlocksSplitTheCell) {
  Glyph upper = Of(0xDF);
  Glyph lower = Of(0xDC);
  const int split = FirstInkRow(lower);
  EXPECT_GE(split, height() / 2 - 1);
  EXPECT_LE(split, height() / 2);
  for (int row = 0; row < height(); ++row) {
    EXPECT_EQ(upper[row], row < split ? 0xFF : 0x00) << row;
    EXPECT_EQ(lower[row], row < split ? 0x00 : 0xFF) << row;
    EXPECT_EQ(Of(0xDD)[row], 0xF0) << row;  // left half
    EXPECT_EQ(Of(0xDE)[row], 0x0F) << row;  // right half
  }
}

// Shades alternate from row to row, and the pattern runs on into the cell
// below.
TEST_P(FontTest, ShadesTileWithoutSeams) {
  for (int code = 0xB0; code <= 0xB2; ++code) {
    Glyph glyph = Of(code);
    for (int row = 0; row < height(); ++row) {
      EXPECT_NE(glyph[row], glyph[(row + 1) % height()]) << code << " row " << row;
      EXPECT_EQ(glyph[row], glyph[(row + 2) % height()]) << code << " row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, FontTest, testing::Values(8, 16),
                         [](const testing::TestParamInfo<int>& param) {
                           return "Font8x" + std::to_string(param.param);
                         });

// The heading of the memorial lights about 239 pixels in a VGA's 8x8 font,
// whose strokes are two pixels wide; a font of one-pixel strokes lights
// about 150.
TEST(Font8x8, HeadingInkIsThatOfAVgaFont) {
  int lit = 0;
  for (char c : std::string_view("In memory of...")) lit += Ink(GlyphOf(8, c));
  EXPECT_NEAR(lit, 239, 12);
}

// 8x16 glyphs are drawn over the whole cell, not an 8-row glyph stretched
// or padded: capitals are 10 rows tall, descenders go 3 rows below.
TEST(Font8x16, CapitalsAndDescendersUseTheTallCell) {
  EXPECT_GE(LongestVerticalStroke(GlyphOf(16, 'H')), 10);
  for (int code : std::string_view("gjpqy")) {
    Glyph glyph = GlyphOf(16, code);
    EXPECT_NE(glyph[MetricsOf(16).baseline + 3], 0) << char(code);
  }
}

TEST(Cp437ToUnicode, SpotChecks) {
  struct Case {
    int code;
    char32_t unicode;
  };
  constexpr Case kCases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x41, U'A'},      {0x7F, U'\u2302'},
      {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : kCases) EXPECT_EQ(pc::kCp437ToUnicode[c.code], c.unicode) << c.code;
}

TEST(Cp437ToUnicode, AsciiIsItselfAndEveryOtherCodeIsDistinct) {
  for (int code = 0x20; code < 0x7F; ++code) {
    EXPECT_EQ(pc::kCp437ToUnicode[code], static_cast<char32_t>(code));
  }
  const std::set<char32_t> distinct(pc::kCp437ToUnicode.begin() + 1, pc::kCp437ToUnicode.end());
  EXPECT_EQ(distinct.size(), 255u);
  for (char32_t unicode : pc::kCp437ToUnicode) EXPECT_GE(unicode, U' ');
}

}  // namespace
