/*
 * Writes through the console in text and graphics mode and checks wrapping, scrolling and colours
 * in the memory of pc::machine. Every test resets that shared machine first, then often pokes a
 * marker attribute or pixel directly, so that it can follow what the console moves, keeps or
 * overwrites.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "tests/support/pictures.h"

namespace {

std::uint8_t CharAt(int column, int row) { return pc::machine.text[pc::TextOffset(column, row)]; }
std::uint8_t AttrAt(int column, int row) {
  return pc::machine.text[pc::TextOffset(column, row) + 1];
}

// The wrap happens with the 80th character, not with the next one, so the line end moves down from
// row 1 and leaves it blank.
TEST(TextConsole, EightyCharactersWrapAndALineEndThenLeavesAnEmptyRow) {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kTextMode);
  pc::Write(std::string(80, 'x'));
  EXPECT_EQ(pc::machine.cursorColumn, 0);
  EXPECT_EQ(pc::machine.cursorRow, 1);
  pc::WriteLn();
  EXPECT_EQ(pc::machine.cursorRow, 2);
  EXPECT_EQ(CharAt(0, 1), ' ');
  EXPECT_EQ(CharAt(79, 0), 'x');
}

TEST(TextConsole, LineEndOnTheLastRowScrollsCharactersAndAttributes) {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kTextMode);
  pc::WriteLn("top");
  pc::PokeText(static_cast<std::uint16_t>(pc::TextOffset(1, 1) + 1), 0x4E);
  // Only column 0 of the last row gets this attribute. Finding it in column 5 after the scroll
  // shows that the whole new row was filled with it.
  pc::PokeText(static_cast<std::uint16_t>(pc::TextOffset(0, 24) + 1), 0x1F);
  // These 23 line ends take the cursor from row 1 to row 24 without scrolling.
  for (int row = 1; row < 24; ++row) pc::WriteLn("r");
  pc::Write("last");
  pc::WriteLn();  // cursor on row 24, column 0 after the line end: scrolled once
  EXPECT_EQ(pc::machine.cursorRow, 24);
  EXPECT_EQ(CharAt(0, 0), 'r');   // "top" scrolled away
  EXPECT_EQ(AttrAt(1, 0), 0x4E);  // the attribute moved with its row
  EXPECT_EQ(CharAt(0, 23), 'l');  // "last" moved up one row
  EXPECT_EQ(AttrAt(0, 23), 0x1F);
  EXPECT_EQ(CharAt(0, 24), ' ');
  EXPECT_EQ(AttrAt(5, 24), 0x1F);  // blanked in the attribute under the cursor
}

TEST(TextConsole, DosOutputKeepsTheCellAttributeAndTheRunTimeConsoleSetsItsOwn) {
  pc::testing::ResetMachine();
  pc::PokeText(1, 0x9C);  // blinking light red under the cursor at start
  // Must come before any output, while the cursor is still on cell 0: the attribute taken is 0x9C
  // without its top bit, 0x1C.
  pc::TakeCrtAttributeFromScreen();
  pc::PokeText(3, 0x2A);
  pc::Write("ab");
  EXPECT_EQ(AttrAt(0, 0), 0x9C);
  EXPECT_EQ(AttrAt(1, 0), 0x2A);
  pc::CrtWrite("cd");
  EXPECT_EQ(AttrAt(2, 0), 0x1C);  // blink bit cleared
  EXPECT_EQ(CharAt(3, 0), 'd');
}

TEST(GraphicsConsole, FirstCharacterAfterTheModeSwitchFillsCellZeroInColoursSevenAndZero) {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kGraphicsMode);
  // A stray pixel inside the cell: the glyph's unlit pixels must be written as 0, not left alone.
  pc::PokeFrame(0, 99);
  auto cell = pc::machine.frame;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Eight bytes per glyph, one per pixel row, with the top bit leftmost: 'A' is 65, so its
      // rows are bytes 520 to 527.
      const bool lit = pc::kFont8x8['A' * 8 + y] & (0x80 >> x);
      cell[static_cast<std::size_t>(y * 320 + x)] = lit ? 7 : 0;
    }
  }
  pc::Write("A");
  EXPECT_TRUE(testsupport::SameFrame(pc::machine.frame, cell, "cell 0"));
  EXPECT_EQ(pc::machine.cursorColumn, 1);
}

TEST(GraphicsConsole, FortyColumnsWrapAndTheLastRowScrollsEightPixelRows) {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kGraphicsMode);
  pc::Write(std::string(40, ' '));
  EXPECT_EQ(pc::machine.cursorColumn, 0);
  EXPECT_EQ(pc::machine.cursorRow, 1);
  pc::PokeFrame(8 * 320 + 5, 42);  // a pixel in text row 1
  // From row 1, 23 line ends reach row 24 and the last one scrolls, moving the marker from y = 8
  // to y = 0.
  for (int row = 1; row < 25; ++row) pc::WriteLn();
  EXPECT_EQ(pc::machine.cursorRow, 24);
  EXPECT_EQ(pc::machine.frame[5], 42);  // moved up one cell row
  EXPECT_EQ(pc::machine.frame[8 * 320 + 5], 0);
}

}  // namespace
