#include "platform/host/terminal/writer.h"

#include <array>
#include <cstddef>

#include "platform/host/screen.h"

namespace host {

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kFullBlock = U'\u2588';
constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';

// Never shown by the writer: the terminal's cell is unknown.
constexpr Cell kUnknown{0xFFFFFFFE, 0, 0};

int Digits(int value) {
  return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4 + (value >= 10000);
}

void AppendNumber(int value, std::string& out) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out += digits[--count];
}

int Red(std::uint32_t colour) { return static_cast<int>(colour >> 16); }
int Green(std::uint32_t colour) { return static_cast<int>((colour >> 8) & 0xFF); }
int Blue(std::uint32_t colour) { return static_cast<int>(colour & 0xFF); }

// The 6 x 6 x 6 colour cube and the 24 greys of a 256-colour terminal
// (codes 16..255; the first sixteen follow the terminal's own theme).
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int Grey(int code) { return 8 + 10 * (code - 232); }

std::uint32_t Xterm256Colour(int code) {
  if (code >= 232) {
    const auto grey = static_cast<std::uint32_t>(Grey(code));
    return grey << 16 | grey << 8 | grey;
  }
  const int cube = code - 16;
  return static_cast<std::uint32_t>(kCubeLevels[cube / 36] << 16 | kCubeLevels[cube / 6 % 6] << 8 |
                                    kCubeLevels[cube % 6]);
}

// The nearest of codes 16..255 to every colour of 5 bits a component,
// worked out once: 32768 entries.
const std::array<std::uint8_t, 32768>& NearestTable() {
  static const std::array<std::uint8_t, 32768> table = [] {
    std::array<std::uint8_t, 32768> nearest{};
    for (int entry = 0; entry < 32768; ++entry) {
      const int r = (entry >> 10) * 255 / 31;
      const int g = (entry >> 5 & 31) * 255 / 31;
      const int b = (entry & 31) * 255 / 31;
      int best = 16;
      int bestDistance = 1 << 30;
      for (int code = 16; code < 256; ++code) {
        const std::uint32_t c = Xterm256Colour(code);
        const int dr = r - Red(c), dg = g - Green(c), db = b - Blue(c);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
          bestDistance = distance;
          best = code;
        }
      }
      nearest[entry] = static_cast<std::uint8_t>(best);
    }
    return nearest;
  }();
  return table;
}

}  // namespace

int NearestXterm256(std::uint32_t colour) {
  const std::uint32_t entry =
      (colour >> 19 & 31) << 10 | (colour >> 11 & 31) << 5 | (colour >> 3 & 31);
  return NearestTable()[entry];
}

namespace {

// "38;2;R;G;B" or "48;2;R;G;B"; on a 256-colour terminal "38;5;N".
int ColourLength(std::uint32_t colour, bool trueColour) {
  if (!trueColour) return 5 + Digits(NearestXterm256(colour));
  return 7 + Digits(Red(colour)) + Digits(Green(colour)) + Digits(Blue(colour));
}

void AppendColour(char layer, std::uint32_t colour, bool trueColour, std::string& out) {
  out += layer;
  if (!trueColour) {
    out += "8;5;";
    AppendNumber(NearestXterm256(colour), out);
    return;
  }
  out += "8;2;";
  AppendNumber(Red(colour), out);
  out += ';';
  AppendNumber(Green(colour), out);
  out += ';';
  AppendNumber(Blue(colour), out);
}

// One way to draw a cell: a glyph and the colours it needs (none: any).
struct Drawing {
  char32_t glyph;
  std::optional<std::uint32_t> fore;
  std::optional<std::uint32_t> back;
};

// The ways a cell can be drawn; a blank does not care for its foreground,
// a full block not for its background.
int Drawings(const Cell& cell, std::array<Drawing, 2>& ways) {
  if (cell.glyph == kPixelPair) {
    if (cell.fore == cell.back) {
      ways = {{{kSpace, std::nullopt, cell.back}, {kFullBlock, cell.fore, std::nullopt}}};
    } else {
      ways = {{{kUpperHalf, cell.fore, cell.back}, {kLowerHalf, cell.back, cell.fore}}};
    }
    return 2;
  }
  if (cell.glyph == kSpace) {
    ways[0] = {kSpace, std::nullopt, cell.back};
  } else if (cell.glyph == kFullBlock) {
    ways[0] = {kFullBlock, cell.fore, std::nullopt};
  } else {
    ways[0] = {cell.glyph, cell.fore, cell.back};
  }
  return 1;
}

}  // namespace

void ScreenWriter::Relayout(int columns, const Layout& layout) {
  columns_ = columns;
  layout_ = layout;
  cleared_ = false;
  shown_.assign(static_cast<std::size_t>(layout.columns) * layout.rows, kUnknown);
  at_.reset();
  fore_.reset();
  back_.reset();
  cursorKnown_ = false;
}

void ScreenWriter::Update(const std::vector<Cell>& cells, std::optional<Position> cursor,
                          std::string& out) {
  if (!cleared_) {
    // Black around the picture, as the PC's monitor border.
    out += "\x1b[0m\x1b[";
    AppendColour('4', 0x000000, trueColour_, out);
    out += "m\x1b[2J";
    fore_.reset();
    back_ = 0;
    at_.reset();
    cleared_ = true;
  }
  bool hidden = false;
  for (int row = 0; row < layout_.rows; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * layout_.columns;
    for (int column = 0; column < layout_.columns; ++column) {
      const Cell& cell = cells[start + column];
      Cell& shown = shown_[start + column];
      if (shown == cell) continue;
      if (!hidden && (cursorShown_ || !cursorKnown_)) {
        out += "\x1b[?25l";  // no cursor flying over the picture while it is drawn
        cursorShown_ = false;
        cursorKnown_ = true;
      }
      hidden = true;
      MoveTo(layout_.left + column, layout_.top + row, out);
      Put(cell, out);
      shown = cell;
    }
  }
  if (cursor) {
    MoveTo(layout_.left + cursor->column, layout_.top + cursor->row, out);
    if (!cursorShown_ || !cursorKnown_) out += "\x1b[?25h";
    cursorShown_ = true;
    cursorKnown_ = true;
  } else if (cursorShown_ || !cursorKnown_) {
    out += "\x1b[?25l";
    cursorShown_ = false;
    cursorKnown_ = true;
  }
}

void ScreenWriter::MoveTo(int column, int row, std::string& out) {
  if (at_ && at_->column == column && at_->row == row) return;
  // Absolute (CUP), or relative along the row (CUF, CUB) or to the start
  // of a row below (CNL), whichever is shorter.
  const int absolute = 4 + Digits(row + 1) + Digits(column + 1);
  char relative = 0;
  int count = 0;
  if (at_ && at_->row == row) {
    relative = column > at_->column ? 'C' : 'D';
    count = column > at_->column ? column - at_->column : at_->column - column;
  } else if (at_ && column == 0 && row > at_->row) {
    relative = 'E';
    count = row - at_->row;
  }
  out += "\x1b[";
  if (relative != 0 && 3 + (count == 1 ? 0 : Digits(count)) < absolute) {
    if (count != 1) AppendNumber(count, out);
    out += relative;
  } else {
    AppendNumber(row + 1, out);
    out += ';';
    AppendNumber(column + 1, out);
    out += 'H';
  }
  at_ = Position{column, row};
}

void ScreenWriter::Put(const Cell& cell, std::string& out) {
  std::array<Drawing, 2> ways;
  const int count = Drawings(cell, ways);
  int chosen = 0;
  for (int k = 1; k < count; ++k) {
    if (ColoursLength(ways[k].fore, ways[k].back) < ColoursLength(ways[0].fore, ways[0].back)) {
      chosen = k;
    }
  }
  SetColours(ways[chosen].fore, ways[chosen].back, out);
  AppendUtf8(ways[chosen].glyph, out);
  // At the last column the cursor stays put or wraps, depending on the
  // terminal: its place is unknown.
  if (at_ && at_->column + 1 < columns_) {
    ++at_->column;
  } else {
    at_.reset();
  }
}

int ScreenWriter::ColoursLength(std::optional<std::uint32_t> fore,
                                std::optional<std::uint32_t> back) const {
  const bool newFore = fore && fore != fore_;
  const bool newBack = back && back != back_;
  if (!newFore && !newBack) return 0;
  return 3 + (newFore ? ColourLength(*fore, trueColour_) : 0) +
         (newBack ? ColourLength(*back, trueColour_) : 0) + (newFore && newBack ? 1 : 0);
}

void ScreenWriter::SetColours(std::optional<std::uint32_t> fore, std::optional<std::uint32_t> back,
                              std::string& out) {
  const bool newFore = fore && fore != fore_;
  const bool newBack = back && back != back_;
  if (!newFore && !newBack) return;
  out += "\x1b[";
  if (newFore) AppendColour('3', *fore, trueColour_, out);
  if (newFore && newBack) out += ';';
  if (newBack) AppendColour('4', *back, trueColour_, out);
  out += 'm';
  if (newFore) fore_ = fore;
  if (newBack) back_ = back;
}

}  // namespace host
