#include "host/terminal/cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture.h"

namespace {

using host::Cell;
using host::Downscaler;
using host::FitPicture;
using host::kPixelPair;
using host::Layout;

struct FitCase {
  std::uint8_t mode;
  int columns, rows;
  Layout layout;
};
void PrintTo(const FitCase& c, std::ostream* out) {
  *out << "mode " << std::hex << int{c.mode} << std::dec << " in " << c.columns << "x" << c.rows;
}

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, KeepsTheShapeAndFits) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitPicture(c.mode, c.columns, c.rows), c.layout);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FitPictureTest,
    // Mode 13h: 4:3 in cells of two square pixels, 8/3 columns a row.
    ::testing::Values(FitCase{0x13, 267, 100, {0, 0, 267, 100}},   // full size, exactly
                      FitCase{0x13, 330, 110, {31, 5, 267, 100}},  // full size, centred
                      FitCase{0x13, 500, 60, {170, 0, 160, 60}},   // wide: the rows decide
                      FitCase{0x13, 200, 80, {0, 2, 200, 75}},     // narrow: the columns decide
                      FitCase{0x13, 80, 24, {8, 0, 64, 24}},       // the classic terminal
                      FitCase{0x13, 3, 40, {0, 19, 3, 1}},         // tiny: one row still
                      FitCase{0x13, 1, 1, {0, 0, 1, 1}},
                      FitCase{0x03, 80, 25, {0, 0, 80, 25}},  // text: its own size
                      FitCase{0x03, 100, 30, {10, 2, 80, 25}},
                      FitCase{0x03, 40, 10, {0, 0, 40, 10}}));  // text: clipped

// A text page on a terminal too small for it: what the last row says,
// the longest form that fits the width.
TEST(SizeNotice, SaysTheSizeNeededWhereTheTextPageDoesNotFit) {
  const struct {
    std::uint8_t mode;
    int columns, rows;
    std::string said;
  } cases[] = {
      {0x03, 80, 25, ""},
      {0x03, 200, 60, ""},
      {0x13, 20, 6, ""},  // mode 13h is scaled to fit
      {0x03, 70, 20, "this page needs a terminal of 80x25; this one is 70x20"},
      {0x03, 120, 24, "this page needs a terminal of 80x25; this one is 120x24"},
      {0x03, 79, 60, "this page needs a terminal of 80x25; this one is 79x60"},
      {0x03, 40, 12, "needs 80x25, not 40x12"},
      {0x03, 12, 5, "80x25 needed"},
      {0x03, 5, 2, "80x25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::SizeNotice(c.mode, c.columns, c.rows), c.said) << c.columns << "x" << c.rows;
  }
}

std::vector<std::uint32_t> Scale(int width, int height, int toWidth, int toHeight,
                                 const std::vector<std::uint32_t>& source) {
  Downscaler scaler(width, height, toWidth, toHeight);
  std::vector<std::uint32_t> target;
  scaler.Scale(source.data(), target);
  return target;
}

TEST(Downscaler, AveragesTheCoveredPixels) {
  // Four pixels into one: each channel is the mean, rounded.
  EXPECT_EQ(Scale(2, 2, 1, 1, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}),
            std::vector<std::uint32_t>{0x404040});
  // Three into two: the middle pixel counts half for each side.
  EXPECT_EQ(Scale(3, 1, 2, 1, {0x000000, 0x5A5A5A, 0xB4B4B4}),
            (std::vector<std::uint32_t>{0x1E1E1E, 0x969696}));
  // Vertically the same.
  EXPECT_EQ(Scale(1, 3, 1, 2, {0x000000, 0x5A5A5A, 0xB4B4B4}),
            (std::vector<std::uint32_t>{0x1E1E1E, 0x969696}));
}

TEST(Downscaler, ChequerboardHalvedIsEvenGrey) {
  std::vector<std::uint32_t> board(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) board[y * 320 + x] = (x + y) % 2 ? 0xFFFFFF : 0x000000;
  }
  for (std::uint32_t pixel : Scale(320, 200, 160, 100, board)) ASSERT_EQ(pixel, 0x808080u);
}

// Every source pixel weighs the same, whatever the ratio: a flat picture
// stays flat, exactly.
TEST(Downscaler, FlatPictureStaysFlatAtEverySize) {
  const std::vector<std::uint32_t> flat(320 * 200, 0xABCDEF);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{
           {319, 199}, {257, 161}, {77, 48}, {64, 40}, {3, 2}, {1, 1}}) {
    for (std::uint32_t pixel : Scale(320, 200, w, h, flat))
      ASSERT_EQ(pixel, 0xABCDEFu) << w << "x" << h;
  }
}

// A machine in mode 13h with colour register i = (i, 63 - i, i / 2).
pc::Machine GraphicsMachine() {
  pc::Machine machine;
  machine.mode = pc::kGraphicsMode;
  for (int i = 0; i < 64; ++i) {
    machine.dac[i * 3] = static_cast<std::uint8_t>(i);
    machine.dac[i * 3 + 1] = static_cast<std::uint8_t>(63 - i);
    machine.dac[i * 3 + 2] = static_cast<std::uint8_t>(i / 2);
  }
  return machine;
}

TEST(MakeCells, ACellIsTwoPixelsThroughTheColourRegisters) {
  pc::Machine machine = GraphicsMachine();
  machine.frame[6 * 320 + 10] = 5;  // upper pixel of cell (10, 3)
  machine.frame[7 * 320 + 10] = 63;
  std::vector<Cell> cells;
  Downscaler unscaled(320, 200, 320, 200);
  host::MakeCells(machine, {0, 0, 320, 100}, &unscaled, cells);
  ASSERT_EQ(cells.size(), 32000u);
  EXPECT_EQ(cells[3 * 320 + 10],
            (Cell{kPixelPair, pc::Colours(machine)[5], pc::Colours(machine)[63]}));
  EXPECT_EQ(cells[0], (Cell{kPixelPair, pc::Colours(machine)[0], pc::Colours(machine)[0]}));
}

TEST(MakeCells, SmallerPictureAveragesThroughTheScaler) {
  pc::Machine machine = GraphicsMachine();
  for (int y = 100; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) machine.frame[y * 320 + x] = 63;
  }
  const Layout layout = FitPicture(pc::kGraphicsMode, 80, 24);
  Downscaler scaler(320, 200, layout.columns, 2 * layout.rows);
  std::vector<Cell> cells;
  host::MakeCells(machine, layout, &scaler, cells);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(layout.columns * layout.rows));
  // Upper half of the screen colour 0, lower half colour 63.
  EXPECT_EQ(cells[0].fore, pc::Colours(machine)[0]);
  EXPECT_EQ(cells.back().back, pc::Colours(machine)[63]);
}

struct TextCase {
  std::uint8_t character;
  std::uint8_t attribute;
  Cell cell;
};
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << "code " << std::hex << int{c.character} << " attribute " << int{c.attribute};
}

class TextCellsTest : public ::testing::TestWithParam<TextCase> {};

// The PC's characters as Unicode, the foreground from the low four bits of
// the attribute and the background from the next three (no blink).
TEST_P(TextCellsTest, CharacterAndColours) {
  const TextCase& c = GetParam();
  pc::Machine machine;
  machine.mode = pc::kTextMode;
  machine.text[pc::TextOffset(79, 24)] = c.character;
  machine.text[pc::TextOffset(79, 24) + 1] = c.attribute;
  std::vector<Cell> cells;
  host::MakeCells(machine, {0, 0, 80, 25}, nullptr, cells);
  ASSERT_EQ(cells.size(), 2000u);
  EXPECT_EQ(cells.back(), c.cell);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, TextCellsTest,
    ::testing::Values(TextCase{'A', 0x07, {U'A', 0xAAAAAA, 0x000000}},
                      TextCase{0x00, 0x07, {U' ', 0xAAAAAA, 0x000000}},  // code 0: blank
                      TextCase{
                          0x01, 0x1E, {U'\u263A', 0xFFFF55, 0x0000AA}},  // smiley, yellow on blue
                      TextCase{0x82, 0x0C, {U'\u00E9', 0xFF5555, 0x000000}},  // e acute
                      TextCase{0xB0, 0x06, {U'\u2591', 0xAA5500, 0x000000}},  // shade, brown
                      TextCase{0xDB, 0x4F, {U'\u2588', 0xFFFFFF, 0xAA0000}},  // full block
                      TextCase{0xFE, 0x9F, {U'\u25A0', 0xFFFFFF, 0x0000AA}}   // blink bit dropped
                      ));

}  // namespace
