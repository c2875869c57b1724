/*
 * Draws the opening and the title on a fresh graphics machine, then compares pixels, palette
 * registers and cursor with values worked out here. DrawTitle builds on what DrawOpening left,
 * cursor included, so the title tests call them in that order and plant stray pixels in between to
 * see which survive. All drawing lands in the shared pc::machine, which is why the tests that draw
 * begin with FreshGraphicsMachine.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "tests/memorial/fixture.h"

namespace memorial::test {
namespace {

TEST(Ground, DepthFollowsTheValleyProfile) {
  struct Case {
    std::int16_t x, depth;
  };
  // The profile falls from 160 at the left edge to a floor of 0 over x = 143..178, then climbs to
  // just 27 at the right. The pairs 142/143 and 178/179 pin both ends of the floor.
  constexpr Case cases[] = {
      {0, 160}, {1, 136}, {2, 126},  {10, 90},  {40, 40},  {90, 10},  {100, 7},
      {120, 3}, {140, 1}, {142, 1},  {143, 0},  {160, 0},  {178, 0},  {179, 1},
      {200, 2}, {231, 7}, {250, 10}, {300, 22}, {318, 27}, {319, 27},
  };
  for (const Case& c : cases) EXPECT_EQ(GroundDepth(c.x), c.depth) << "x = " << c.x;
}

// With every draw answered by a running count, each ground pixel shows which
// draw it got: columns left to right, each from row 195 - d down to 198.
TEST(Ground, OneDrawPerPixelInColumnOrder) {
  FreshGraphicsMachine();
  int count = 0;
  ScriptedRandom random(
      [&count](std::uint16_t) { return static_cast<std::uint16_t>(count++ % 11); });
  DrawOpening();
  // Rows 0..15 are compared with themselves; the loop below replaces the rest.
  Frame ground = pc::machine.frame;  // the heading above row 16 as it is
  int draws = 0;
  for (int x = 0; x <= 319; ++x) {
    const int top = 195 - GroundDepth(static_cast<std::int16_t>(x));
    for (int y = 16; y <= 199; ++y) {
      // The counter advances only for ground pixels, so the order of these two loops is the draw
      // order under test. Column 0 has depth 160 and takes rows 35..198, 164 draws; a column of
      // depth 0 still takes four, rows 195..198.
      ground[static_cast<std::size_t>(320 * y + x)] =
          static_cast<std::uint8_t>(y < top || y == 199 ? 0 : draws++ % 11);
    }
  }
  EXPECT_TRUE(SameFrame(pc::machine.frame, ground, "the ground"));
  EXPECT_EQ(draws, count);
  for (std::uint16_t n : random.asked) ASSERT_EQ(n, 11);
}

TEST(Opening, SetsTheSceneColours) {
  FreshGraphicsMachine();
  DrawOpening();
  struct Case {
    int index, red, green, blue;
  };
  constexpr Case cases[] = {
      {0, 0, 0, 0},     {1, 5, 5, 40},    {2, 10, 10, 50}, {3, 50, 20, 40}, {4, 30, 5, 30},
      {5, 40, 40, 40},  {6, 5, 5, 40},    {7, 10, 10, 50}, {8, 50, 20, 40}, {9, 30, 5, 30},
      {10, 40, 40, 40}, {11, 63, 63, 63}, {21, 63, 63, 0}, {22, 0, 0, 0},   {143, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Three bytes per register, so register 21 starts at byte 63.
    const auto at = static_cast<std::size_t>(c.index * 3);
    EXPECT_EQ(pc::machine.dac[at], c.red) << "register " << c.index;
    EXPECT_EQ(pc::machine.dac[at + 1], c.green) << "register " << c.index;
    EXPECT_EQ(pc::machine.dac[at + 2], c.blue) << "register " << c.index;
  }
}

// Inked 8x8 cells of text row `row`, as a string: '#' inked, ' ' blank.
std::string InkedCells(int row) {
  std::string cells;
  for (int column = 0; column < 40; ++column) {
    bool ink = false;
    for (int y = 8 * row; y < 8 * row + 8; ++y) {
      for (int x = 8 * column; x < 8 * column + 8; ++x) {
        EXPECT_TRUE(Pixel(x, y) == 0 || Pixel(x, y) == 7) << x << "," << y;
        ink = ink || Pixel(x, y) == 7;
      }
    }
    cells += ink ? '#' : ' ';
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return cells.substr(0, cells.find_last_not_of(' ') + 1);
}

// The pattern InkedCells should return for `text`. Trailing blanks are not trimmed here, so `text`
// must not end in one.
std::string InkOf(std::string_view text) {
  std::string ink;
  for (char c : text) ink += c == ' ' ? ' ' : '#';
  return ink;
}

TEST(Opening, HeadingOnRowOneAndCursorForTheTitle) {
  FreshGraphicsMachine();
  DrawOpening();
  EXPECT_EQ(InkedCells(0), "");
  // The ground cannot disturb these four text rows: its highest pixel is at y = 35, and text row 3
  // ends at y = 31.
  EXPECT_EQ(InkedCells(1), InkOf("       In memory of..."));
  EXPECT_EQ(InkedCells(2), "");
  EXPECT_EQ(InkedCells(3), "");
  EXPECT_EQ(pc::machine.cursorColumn, 11);
  EXPECT_EQ(pc::machine.cursorRow, 3);
  for (int x = 0; x <= 319; ++x) EXPECT_EQ(Pixel(x, 199), 0);
}

TEST(Title, ClearsTheBandWritesTheTitleAndTheRules) {
  FreshGraphicsMachine();
  DrawOpening();
  // What the single drips may have left: in the band, at its edge, on the rules.
  Pixel(9, 5) = 3;
  Pixel(10, 5) = 3;
  Pixel(319, 20) = 4;
  Pixel(100, 21) = 9;
  Pixel(101, 33) = 9;
  DrawTitle();
  EXPECT_EQ(Pixel(9, 5), 3);
  EXPECT_EQ(Pixel(10, 5), 0);
  EXPECT_EQ(Pixel(319, 20), 0);
  EXPECT_EQ(InkedCells(1), "");
  EXPECT_EQ(InkedCells(3), InkOf("           The Lantern Chamber"));
  // The title's 19 letters and blanks start at column 11, where the opening left the cursor, and
  // end before column 30.
  EXPECT_EQ(pc::machine.cursorColumn, 30);
  // One pixel beyond each end is included to catch a rule that is too long. The rules are dotted
  // in opposite phase, even x above and odd x below, so the strays at (100, 21) and (101, 33) must
  // have been overwritten with 7.
  for (int x = 89; x <= 239; ++x) {
    const bool inRule = x >= 90 && x <= 238;
    EXPECT_EQ(Pixel(x, 21), inRule && x % 2 == 0 ? 7 : 0) << "upper rule, x = " << x;
    EXPECT_EQ(Pixel(x, 33), inRule && x % 2 == 1 ? 7 : 0) << "lower rule, x = " << x;
    EXPECT_EQ(Pixel(x, 22), 0);
    EXPECT_EQ(Pixel(x, 23), 0);
    EXPECT_EQ(Pixel(x, 32), 0);
  }
}

// The title's sweep covers only x = 200..260, y = 10..30; the rows above 21
// are cleared anyway and the title's own cells rewritten by the console.
TEST(Title, SweepsHiddenPixelsInItsBoxOnly) {
  FreshGraphicsMachine();
  DrawOpening();
  struct Case {
    int x, y;
    bool swept;
  };
  // Each swept point lies where nothing but the sweep could clear it: (245, 21) is below the
  // cleared band and right of the rule's end at 238, and (240, 24) is the first pixel after the
  // title's last cell.
  constexpr Case cases[] = {
      {200, 22, true},  {260, 22, true},  {250, 30, true},  {245, 21, true},  {240, 24, true},
      {199, 22, false}, {261, 22, false}, {250, 31, false}, {245, 31, false}, {50, 25, false},
  };
  for (const Case& c : cases) Pixel(c.x, c.y) = HiddenColour;
  DrawTitle();
  for (const Case& c : cases) {
    EXPECT_EQ(Pixel(c.x, c.y), c.swept ? 0 : HiddenColour) << c.x << "," << c.y;
  }
}

TEST(Opening, SweepCoversEveryRowButTheFirst) {
  FreshGraphicsMachine();
  struct Case {
    int x, y;
    bool swept;
  };
  constexpr Case cases[] = {
      {0, 1, true},     {319, 1, true}, {0, 199, true},  {319, 199, true},
      {160, 100, true}, {0, 0, false},  {319, 0, false},
  };
  for (const Case& c : cases) Pixel(c.x, c.y) = HiddenColour;
  Pixel(5, 5) = 142;
  SweepHidden(kOpeningSweep);
  for (const Case& c : cases) {
    EXPECT_EQ(Pixel(c.x, c.y), c.swept ? 0 : HiddenColour) << c.x << "," << c.y;
  }
  // This pixel is inside the swept area, so its survival shows that the sweep removes only
  // HiddenColour.
  EXPECT_EQ(Pixel(5, 5), 142);
}

}  // namespace
}  // namespace memorial::test
