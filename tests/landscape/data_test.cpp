// The constant tables: palette rows, the tag glyphs, masks and tag.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "landscape/tables.h"
#include "tests/landscape/fixture.h"

namespace landscape {
namespace {

// One expected colour, picked by its entry number and not by a byte offset, so a row stays
// readable while the test works out where its bytes lie.
struct PaletteRow {
  int entry;
  std::uint8_t red, green, blue;
};

// Water, the water/land edge, the runs of six greens, and every entry of
// the peak ramp.
constexpr PaletteRow kPaletteRows[] = {
    {0, 0, 0, 0},      {1, 0, 1, 50},     {19, 0, 19, 50},   {39, 0, 39, 50},   {40, 0, 63, 0},
    {41, 0, 63, 0},    {45, 0, 63, 0},    {46, 0, 62, 0},    {100, 0, 53, 0},   {225, 0, 33, 0},
    {226, 0, 32, 0},   {231, 0, 32, 0},   {232, 2, 33, 2},   {233, 5, 34, 5},   {234, 7, 36, 7},
    {235, 10, 37, 10}, {236, 13, 39, 13}, {237, 15, 40, 15}, {238, 18, 41, 18}, {239, 21, 43, 21},
    {240, 23, 44, 23}, {241, 26, 46, 26}, {242, 28, 47, 28}, {243, 31, 49, 31}, {244, 34, 50, 34},
    {245, 36, 51, 36}, {246, 39, 53, 39}, {247, 42, 54, 42}, {248, 44, 56, 44}, {249, 47, 57, 47},
    {250, 49, 58, 49}, {251, 52, 60, 52}, {252, 55, 61, 55}, {253, 57, 63, 57}, {254, 60, 63, 60},
    {255, 63, 63, 63},
};

TEST(BasePalette, RowsOfTheTerrainColours) {
  for (const PaletteRow& row : kPaletteRows) {
    SCOPED_TRACE(row.entry);
    // The palette is flat, three bytes to an entry in the order red, green, blue: entry 232 is
    // read from bytes 696, 697 and 698.
    EXPECT_EQ(BasePalette[row.entry * 3], row.red);
    EXPECT_EQ(BasePalette[row.entry * 3 + 1], row.green);
    EXPECT_EQ(BasePalette[row.entry * 3 + 2], row.blue);
  }
}

TEST(BasePalette, EveryValueFitsAColourRegister) {
  // Colour levels have six bits, so 63 is full brightness; the values are unsigned and need no
  // lower bound. This covers the entries that kPaletteRows leaves out.
  for (std::uint8_t value : BasePalette) EXPECT_LE(value, 63);
}

TEST(GlyphFont, TagGlyphsRowByRow) {
  for (const test::GlyphRows& glyph : test::kTagGlyphs) {
    // A glyph is kGlyphRows bytes in a row, top first, so its character code times kGlyphRows
    // finds its start.
    for (int r = 0; r < kGlyphRows; ++r)
      EXPECT_EQ(GlyphFont[glyph.code * kGlyphRows + r], glyph.rows[r])
          << "'" << glyph.code << "' row " << r;
  }
}

TEST(GlyphFont, OnlyNulAndSpaceAreBlank) {
  for (int code = 0; code < 128; ++code) {
    bool blank = true;
    for (int r = 0; r < kGlyphRows; ++r) blank = blank && GlyphFont[code * kGlyphRows + r] == 0;
    // Comparing the two truths checks both directions: a space with a dot fails, and so does any
    // other character without one.
    EXPECT_EQ(blank, code == 0 || code == ' ') << "code " << code;
  }
}

TEST(Tables, MasksAndTag) {
  // Index 0 is the lowest bit: the masks run 1, 2, 4 up to 128.
  for (int b = 0; b < 8; ++b) EXPECT_EQ(BitMasks[b], 1 << b);
  EXPECT_EQ(GroupTag, "zAR");
}

}  // namespace
}  // namespace landscape
