#include "host/terminal/writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using host::Cell;
using host::kPixelPair;
using host::Layout;
using host::ScreenWriter;

// A small terminal that understands what the writer may send and nothing
// else: any other escape fails the test.
class FakeTerminal {
 public:
  struct Shown {
    char32_t glyph = U' ';
    std::uint32_t fore = 0xAAAAAA;
    std::uint32_t back = 0;
  };

  FakeTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), screen_(static_cast<std::size_t>(columns * rows)) {}

  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        i = Escape(bytes, i);
      } else {
        i = Character(bytes, i);
      }
    }
  }

  const Shown& At(int column, int row) const { return screen_[row * columns_ + column]; }
  int column() const { return column_; }
  int row() const { return row_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  std::size_t Escape(const std::string& s, std::size_t i) {
    EXPECT_EQ(s.at(i + 1), '[') << "escape other than CSI";
    std::size_t end = i + 2;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';' || s[end] == '?'))
      ++end;
    const std::string params = s.substr(i + 2, end - i - 2);
    std::vector<int> numbers;
    std::size_t at = params.starts_with("?") ? 1 : 0;
    while (at < params.size()) {
      const std::size_t semicolon = params.find(';', at);
      numbers.push_back(std::stoi(params.substr(at, semicolon - at)));
      at = semicolon == std::string::npos ? params.size() : semicolon + 1;
    }
    const auto arg = [&](std::size_t k, int otherwise) {
      return k < numbers.size() ? numbers[k] : otherwise;
    };
    switch (s.at(end)) {
      case 'H':
        row_ = arg(0, 1) - 1;
        column_ = arg(1, 1) - 1;
        break;
      case 'C':
        column_ += arg(0, 1);
        break;
      case 'D':
        column_ -= arg(0, 1);
        break;
      case 'E':
        row_ += arg(0, 1);
        column_ = 0;
        break;
      case 'J':
        EXPECT_EQ(arg(0, 0), 2);
        for (Shown& cell : screen_) cell = {U' ', fore_, back_};
        break;
      case 'm':
        Colours(numbers);
        break;
      case 'h':
      case 'l':
        EXPECT_TRUE(params.starts_with("?"));
        if (arg(0, 0) == 25) cursorVisible_ = s[end] == 'h';
        break;
      default:
        ADD_FAILURE() << "unexpected escape final " << s[end];
    }
    EXPECT_TRUE(column_ >= 0 && column_ < columns_ && row_ >= 0 && row_ < rows_)
        << "cursor moved off the screen to " << column_ << "," << row_;
    return end + 1;
  }

  void Colours(const std::vector<int>& n) {
    for (std::size_t k = 0; k < n.size();) {
      if (n[k] == 0) {
        fore_ = 0xAAAAAA;
        back_ = 0;
        reverse_ = false;
        ++k;
      } else if (n[k] == 7 || n[k] == 27) {
        reverse_ = n[k] == 7;
        ++k;
      } else {
        ASSERT_TRUE((n[k] == 38 || n[k] == 48) && k + 4 < n.size() && n[k + 1] == 2);
        const std::uint32_t colour =
            static_cast<std::uint32_t>(n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4]);
        (n[k] == 38 ? fore_ : back_) = colour;
        k += 5;
      }
    }
  }

  std::size_t Character(const std::string& s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(s.at(i + k)) & 0x3F);
    EXPECT_GE(c, U' ') << "control character written";
    // Reverse video draws the glyph in the background colour on the
    // foreground.
    screen_[row_ * columns_ + column_] = reverse_ ? Shown{c, back_, fore_} : Shown{c, fore_, back_};
    if (column_ + 1 < columns_) ++column_;  // no wrap: the writer turned it off
    return i + length;
  }

  int columns_, rows_;
  std::vector<Shown> screen_;
  int column_ = 0, row_ = 0;
  std::uint32_t fore_ = 0xAAAAAA, back_ = 0;
  bool reverse_ = false;
  bool cursorVisible_ = true;
};

// The two pixels a person sees in a terminal cell drawn with a half block
// or a blank (never a full block, which many fonts draw short of the
// cell's edges).
std::pair<std::uint32_t, std::uint32_t> Pixels(const FakeTerminal::Shown& shown) {
  switch (shown.glyph) {
    case U'\u2580':
      return {shown.fore, shown.back};
    case U'\u2584':
      return {shown.back, shown.fore};
    case U' ':
      return {shown.back, shown.back};
    default:
      ADD_FAILURE() << "glyph " << static_cast<int>(shown.glyph) << " in a picture";
      return {};
  }
}

void ExpectShows(const FakeTerminal& terminal, const Layout& layout,
                 const std::vector<Cell>& cells) {
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const Cell& want = cells[row * layout.columns + column];
      const FakeTerminal::Shown& got = terminal.At(layout.left + column, layout.top + row);
      if (want.glyph == kPixelPair) {
        ASSERT_EQ(Pixels(got), std::make_pair(want.fore, want.back)) << column << "," << row;
      } else {
        ASSERT_EQ(got.glyph, want.glyph) << column << "," << row;
        if (want.glyph != U' ') {
          ASSERT_EQ(got.fore, want.fore) << column << "," << row;
        }
        ASSERT_EQ(got.back, want.back) << column << "," << row;
      }
    }
  }
}

// Pixels from a few colours, so that neighbours often share one.
std::uint32_t SomeColour(std::mt19937& random) {
  constexpr std::uint32_t kColours[] = {0x000000, 0xFFFFFF, 0x102030, 0xFC5400, 0x00A8A8};
  return kColours[random() % 5];
}

struct Shape {
  int columns, rows;
  Layout layout;
};
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.columns << "x" << shape.rows << " cells";
}

class ScreenWriterPictureTest : public ::testing::TestWithParam<Shape> {};

// Draws a picture, then changes parts of it again and again: after every
// update the terminal shows exactly the cells.
TEST_P(ScreenWriterPictureTest, TerminalShowsTheCellsAfterEveryUpdate) {
  const Shape& shape = GetParam();
  FakeTerminal terminal(shape.columns, shape.rows);
  ScreenWriter writer;
  writer.Relayout(shape.columns, shape.layout);
  std::mt19937 random(7);
  std::vector<Cell> cells(static_cast<std::size_t>(shape.layout.columns * shape.layout.rows));
  for (Cell& cell : cells) cell = {kPixelPair, SomeColour(random), SomeColour(random)};
  for (int round = 0; round < 20; ++round) {
    std::string out;
    writer.Update(cells, std::nullopt, out);
    terminal.Feed(out);
    ExpectShows(terminal, shape.layout, cells);
    EXPECT_FALSE(terminal.cursorVisible());
    for (Cell& cell : cells) {
      if (random() % 8 == 0) cell = {kPixelPair, SomeColour(random), SomeColour(random)};
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenWriterPictureTest,
                         ::testing::Values(Shape{30, 12, {3, 2, 24, 8}},  // a border around
                                           Shape{16, 5, {0, 0, 16, 5}},   // up to the last column
                                           Shape{1, 1, {0, 0, 1, 1}}));

TEST(ScreenWriter, StillPictureCostsNothingAndOneCellLittle) {
  const Layout layout{0, 0, 320, 100};
  ScreenWriter writer;
  writer.Relayout(320, layout);
  std::vector<Cell> cells(320 * 100, Cell{kPixelPair, 0x203040, 0x203040});
  std::string out;
  writer.Update(cells, std::nullopt, out);
  out.clear();
  writer.Update(cells, std::nullopt, out);
  EXPECT_EQ(out, "");
  cells[50 * 320 + 160].fore = 0xFFFFFF;
  writer.Update(cells, std::nullopt, out);
  // A move, one colour and a half block.
  EXPECT_LE(out.size(), 40u) << out;
}

// A cell of one colour is a blank on its background, whatever colours the
// terminal holds: in many fonts a full block leaves the old background
// showing at the cell's edges.
TEST(ScreenWriter, CellOfOneColourIsABlankOnThatColour) {
  // The first update clears the terminal to black and hides the cursor.
  const std::string kStart = "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J\x1b[?25l\x1b[1;1H";
  const struct {
    const char* name;
    std::vector<Cell> cells;
    std::string bytes;  // after kStart
  } cases[] = {
      {"black", {{kPixelPair, 0x000000, 0x000000}}, " "},
      {"coloured", {{kPixelPair, 0x203040, 0x203040}}, "\x1b[48;2;32;48;64m "},
      // The half block before it leaves the colour as the background.
      {"after a half block of its colour",
       {{kPixelPair, 0x203040, 0xFFFFFF}, {kPixelPair, 0x203040, 0x203040}},
       "\x1b[38;2;255;255;255;48;2;32;48;64m\u2584 "},
      {"text full block", {{U'\u2588', 0xAA0000, 0x0000AA}}, "\x1b[48;2;170;0;0m "},
      // A colour the terminal holds as its foreground: a blank in reverse
      // video, shorter than setting the background.
      {"of the foreground colour",
       {{kPixelPair, 0x203040, 0xFFFFFF},
        {kPixelPair, 0x203040, 0x203040},
        {kPixelPair, 0xFFFFFF, 0xFFFFFF}},
       "\x1b[38;2;255;255;255;48;2;32;48;64m\u2584 \x1b[7m "},
  };
  for (const auto& c : cases) {
    ScreenWriter writer;
    const int columns = static_cast<int>(c.cells.size());
    writer.Relayout(columns + 1, {0, 0, columns, 1});
    std::string out;
    writer.Update(c.cells, std::nullopt, out);
    EXPECT_EQ(out, kStart + c.bytes) << c.name;
  }
}

// A text page on a terminal too small for it: as much of the page as fits
// above the last row, which says what size it needs, written once.
TEST(ScreenWriter, StatusLineOnTheLastRowOnce) {
  FakeTerminal terminal(70, 20);
  const Layout layout = host::FitPicture(0x03, 70, 19);
  ScreenWriter writer;
  const std::string said = host::SizeNotice(0x03, 70, 20);
  writer.Relayout(70, layout, {19, said});
  std::vector<Cell> cells(static_cast<std::size_t>(layout.columns * layout.rows),
                          Cell{U'x', 0xAAAAAA, 0x0000AA});
  std::string out;
  writer.Update(cells, std::nullopt, out);
  terminal.Feed(out);
  ExpectShows(terminal, layout, cells);
  std::string lastRow;
  for (int column = 0; column < 70; ++column) {
    const FakeTerminal::Shown& shown = terminal.At(column, 19);
    lastRow += static_cast<char>(shown.glyph);
    if (column < static_cast<int>(said.size())) {
      EXPECT_EQ(shown.back, 0xAAAAAAu) << column;
      EXPECT_EQ(shown.fore, 0x000000u) << column;
    }
  }
  EXPECT_EQ(lastRow, said + std::string(70 - said.size(), ' '));
  cells[5] = {U'y', 0xFFFFFF, 0x0000AA};
  out.clear();
  writer.Update(cells, std::nullopt, out);
  EXPECT_EQ(out.find("needs"), std::string::npos) << out;
}

// Without 24-bit colour, each colour is sent as the nearest of the colour
// cube and the greys of a 256-colour terminal.
TEST(ScreenWriter, ATerminalOfTwoHundredAndFiftySixColoursGetsTheNearest) {
  const struct {
    std::uint32_t colour;
    int code;
  } cases[] = {{0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x5F87AF, 67},
               {0x808080, 244}, {0x0A0A0A, 232}, {0xAA5500, 130}, {0xFFFF55, 227}};
  for (const auto& c : cases) EXPECT_EQ(host::NearestXterm256(c.colour), c.code) << c.colour;
  ScreenWriter writer(false);
  writer.Relayout(4, {0, 0, 2, 1});
  const std::vector<Cell> cells = {{kPixelPair, 0xFF0000, 0x5F87AF}, {U'A', 0xFFFFFF, 0x000000}};
  std::string out;
  writer.Update(cells, std::nullopt, out);
  EXPECT_NE(out.find("38;5;196"), std::string::npos) << out;
  EXPECT_NE(out.find("48;5;67"), std::string::npos) << out;
  EXPECT_NE(out.find("38;5;231"), std::string::npos) << out;
  EXPECT_EQ(out.find(";2;"), std::string::npos) << out;
}

TEST(ScreenWriter, TextWithTheCursorAtItsCell) {
  const Layout layout{2, 1, 5, 2};
  FakeTerminal terminal(9, 4);
  ScreenWriter writer;
  writer.Relayout(9, layout);
  std::vector<Cell> cells(10, Cell{U' ', 0xAAAAAA, 0x000000});
  cells[0] = {U'\u263A', 0xFFFF55, 0x0000AA};
  cells[6] = {U'\u2591', 0xAAAAAA, 0x000000};
  std::string out;
  writer.Update(cells, ScreenWriter::Position{3, 1}, out);
  terminal.Feed(out);
  ExpectShows(terminal, layout, cells);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.column(), 5);
  EXPECT_EQ(terminal.row(), 2);
  // The cursor moves on alone: only the move is sent.
  out.clear();
  writer.Update(cells, ScreenWriter::Position{4, 1}, out);
  terminal.Feed(out);
  EXPECT_EQ(out, "\x1b[C");
  EXPECT_EQ(terminal.column(), 6);
  out.clear();
  writer.Update(cells, std::nullopt, out);
  terminal.Feed(out);
  EXPECT_FALSE(terminal.cursorVisible());
}

}  // namespace
