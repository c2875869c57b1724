#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace {

using Glyph = std::span<const std::uint8_t>;

// The glyph of a code in the font of that height (8 or 16 rows).
Glyph GlyphOf(int height, int code) {
  const std::uint8_t* font = height == 8 ? pc::kFont8x8.data() : pc::kFont8x16.data();
  return Glyph(font + code * height, static_cast<std::size_t>(height));
}

bool Pixel(Glyph glyph, int row, int column) { return (glyph[row] >> (7 - column) & 1) != 0; }

bool Blank(Glyph glyph) {
  for (std::uint8_t row : glyph) {
    if (row != 0) return false;
  }
  return true;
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

bool HasFullRow(Glyph glyph) {
  for (std::uint8_t row : glyph) {
    if (row == 0xFF) return true;
  }
  return false;
}

class FontTest : public testing::TestWithParam<int> {
 protected:
  int height() const { return GetParam(); }
  Glyph Of(int code) const { return GlyphOf(height(), code); }
};

TEST_P(FontTest, OnlyNullSpaceAndNoBreakSpaceAreBlank) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(Blank(Of(code)), code == 0x00 || code == 0x20 || code == 0xFF) << "code " << code;
  }
}

TEST_P(FontTest, GlyphSpotChecks) {
  // Strokes that run the whole height of a capital.
  const int cap_height = height() == 8 ? 7 : 10;
  EXPECT_GE(LongestVerticalStroke(Of('|')), cap_height);
  EXPECT_GE(LongestVerticalStroke(Of('I')), cap_height);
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

// Letters share one baseline: only descenders reach below it.
TEST_P(FontTest, OnlyDescendersReachBelowTheBaseline) {
  const int baseline = height() == 8 ? 6 : 11;
  constexpr std::string_view kDescenders = "gjpqyQ";
  for (int code :
       std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
    Glyph glyph = GlyphOf(height(), code);
    bool below = false;
    for (int row = baseline + 1; row < height(); ++row) below = below || glyph[row] != 0;
    EXPECT_EQ(below, kDescenders.find(char(code)) != std::string_view::npos) << char(code);
    EXPECT_NE(glyph[baseline], 0) << char(code);
  }
}

// A line that leaves a box-drawing cell at one edge meets the line of the
// same kind in the neighbouring cell: at the left and right edges only the
// rows of a horizontal line, at the top and bottom only the columns of a
// vertical one.
TEST_P(FontTest, BoxDrawingJoinsCellToCell) {
  const auto column_of = [](Glyph glyph, int column) {
    std::uint32_t rows = 0;
    for (std::size_t row = 0; row < glyph.size(); ++row) {
      if (Pixel(glyph, static_cast<int>(row), column)) rows |= 1u << row;
    }
    return rows;
  };
  const std::set<std::uint32_t> edges_across = {0, column_of(Of(0xC4), 0), column_of(Of(0xCD), 0)};
  const std::set<std::uint8_t> edges_along = {0, Of(0xB3)[0], Of(0xBA)[0]};
  for (int code = 0xB3; code <= 0xDA; ++code) {
    Glyph glyph = Of(code);
    EXPECT_TRUE(edges_across.contains(column_of(glyph, 0))) << "left edge of " << code;
    EXPECT_TRUE(edges_across.contains(column_of(glyph, 7))) << "right edge of " << code;
    EXPECT_TRUE(edges_along.contains(glyph.front())) << "top edge of " << code;
    EXPECT_TRUE(edges_along.contains(glyph.back())) << "bottom edge of " << code;
  }
  EXPECT_NE(column_of(Of(0xC4), 0), column_of(Of(0xCD), 0));
  EXPECT_NE(Of(0xB3)[0], Of(0xBA)[0]);
}

TEST_P(FontTest, BlocksSplitTheCellInHalves) {
  const int half = height() / 2;
  for (int row = 0; row < height(); ++row) {
    EXPECT_EQ(Of(0xDC)[row], row < half ? 0x00 : 0xFF) << row;  // lower half
    EXPECT_EQ(Of(0xDF)[row], row < half ? 0xFF : 0x00) << row;  // upper half
    EXPECT_EQ(Of(0xDD)[row], 0xF0) << row;                      // left half
    EXPECT_EQ(Of(0xDE)[row], 0x0F) << row;                      // right half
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
