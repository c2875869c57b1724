#include "host/terminal/writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "host/shared/screen.h"

namespace host {

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kFullBlock = U'\u2588';  // a text screen's character 219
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

int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

void ScreenWriter::Relayout(int columns, const Layout& layout, StatusLine status) {
  columns_ = columns;
  layout_ = layout;
  status_ = std::move(status);
  cleared_ = false;
  shown_.assign(static_cast<std::size_t>(layout.columns) * layout.rows, kUnknown);
  at_.reset();
  pen_ = Pen{};
  cursorKnown_ = false;
}

void ScreenWriter::Update(const std::vector<Cell>& cells, std::optional<Position> cursor,
                          std::string& out) {
  if (!cleared_) {
    // Black around the picture, as the PC's monitor border.
    out += "\x1b[0m\x1b[";
    AppendColour('4', 0x000000, trueColour_, out);
    out += "m\x1b[2J";
    pen_ = Pen{std::nullopt, 0};
    at_.reset();
    cleared_ = true;
    PutStatus(out);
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
      SkipTo(&cells[start], column, row, out);
      // The next cell is drawn right after this one when it changed too.
      const std::size_t next = start + column + 1;
      const bool nextChanged = column + 1 < layout_.columns && shown_[next] != cells[next];
      Put(cell, nextChanged ? &cells[next] : nullptr, out);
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

void ScreenWriter::PutStatus(std::string& out) {
  if (status_.text.empty()) return;
  out += "\x1b[?25l";
  cursorShown_ = false;
  cursorKnown_ = true;
  MoveTo(0, status_.row, out);
  // Dark on light grey, as a status line stands out from the page.
  SetColours({U' ', 0x000000, 0xAAAAAA}, out);
  out += status_.text;
  at_.reset();
}

void ScreenWriter::SkipTo(const Cell* rowCells, int column, int row, std::string& out) {
  const int toColumn = layout_.left + column;
  const int toRow = layout_.top + row;
  // The cells between the cursor and the next changed one show what they
  // should: drawn again when that is shorter than moving over them.
  if (at_ && at_->row == toRow && at_->column >= layout_.left && at_->column < toColumn) {
    const int from = at_->column - layout_.left;
    const int move = MoveLength(toColumn, toRow);
    if (column - from < move && RedrawLength(rowCells + from, column - from) < move) {
      for (int k = from; k < column; ++k) Put(rowCells[k], &rowCells[k + 1], out);
    }
  }
  MoveTo(toColumn, toRow, out);
}

int ScreenWriter::MoveLength(int column, int row) const {
  if (at_ && at_->column == column && at_->row == row) return 0;
  // Absolute (CUP), or relative along the row (CUF, CUB) or to the start
  // of a row below (CNL), whichever is shorter.
  const int absolute = 4 + Digits(row + 1) + Digits(column + 1);
  int count = 0;
  if (at_ && at_->row == row) {
    count = column > at_->column ? column - at_->column : at_->column - column;
  } else if (at_ && column == 0 && row > at_->row) {
    count = row - at_->row;
  } else {
    return absolute;
  }
  return std::min(absolute, 3 + (count == 1 ? 0 : Digits(count)));
}

void ScreenWriter::MoveTo(int column, int row, std::string& out) {
  const int length = MoveLength(column, row);
  if (length == 0) return;
  out += "\x1b[";
  if (length == 4 + Digits(row + 1) + Digits(column + 1)) {
    AppendNumber(row + 1, out);
    out += ';';
    AppendNumber(column + 1, out);
    out += 'H';
  } else {
    const bool alongRow = at_->row == row;
    const int count = alongRow ? std::abs(column - at_->column) : row - at_->row;
    if (count != 1) AppendNumber(count, out);
    out += alongRow ? (column > at_->column ? 'C' : 'D') : 'E';
  }
  at_ = Position{column, row};
}

int ScreenWriter::WaysOf(const Cell& cell, Ways& ways) const {
  // A cell of one colour is a blank on that background, which does not
  // care for its foreground: many fonts draw a full block short of the
  // cell's edges, and the stale background would show through as streaks.
  int count = 1;
  if (cell.glyph == kPixelPair && cell.fore != cell.back) {
    ways[0] = {kUpperHalf, cell.fore, cell.back};
    ways[1] = {kLowerHalf, cell.back, cell.fore};
    count = 2;
  } else if (cell.glyph == kPixelPair || cell.glyph == kSpace) {
    ways[0] = {kSpace, std::nullopt, cell.back};
  } else if (cell.glyph == kFullBlock) {
    ways[0] = {kSpace, std::nullopt, cell.fore};
  } else {
    ways[0] = {cell.glyph, cell.fore, cell.back};
  }
  // Each also in reverse video, its colours swapped: a blank then shows the
  // foreground, so that either colour the terminal holds can fill a cell.
  for (int k = 0; k < count; ++k) {
    Drawing& way = ways[k];
    way.foreLength = way.fore ? ColourLength(*way.fore, trueColour_) : 0;
    way.backLength = way.back ? ColourLength(*way.back, trueColour_) : 0;
    ways[count + k] = {way.glyph, way.back, way.fore, true, way.backLength, way.foreLength};
  }
  return 2 * count;
}

ScreenWriter::Pen ScreenWriter::After(const Drawing& drawing, Pen pen) {
  if (drawing.fore) pen.fore = drawing.fore;
  if (drawing.back) pen.back = drawing.back;
  pen.reverse = drawing.reverse;
  return pen;
}

ScreenWriter::Drawing ScreenWriter::Choose(const Cell& cell, const Pen& pen,
                                           const Cell* next) const {
  Ways ways;
  const int count = WaysOf(cell, ways);
  Ways nextWays;
  const int nextCount = next != nullptr ? WaysOf(*next, nextWays) : 0;
  int chosen = 0;
  int fewest = 0;
  for (int k = 0; k < count; ++k) {
    int bytes = ColoursLength(ways[k], pen);
    if (nextCount > 0) {
      const Pen then = After(ways[k], pen);
      int nextBytes = ColoursLength(nextWays[0], then);
      for (int j = 1; j < nextCount; ++j)
        nextBytes = std::min(nextBytes, ColoursLength(nextWays[j], then));
      bytes += nextBytes;
    }
    if (k == 0 || bytes < fewest) {
      chosen = k;
      fewest = bytes;
    }
  }
  return ways[chosen];
}

int ScreenWriter::RedrawLength(const Cell* cells, int count) const {
  Pen pen = pen_;
  int length = 0;
  for (int k = 0; k < count; ++k) {
    const Drawing drawing = Choose(cells[k], pen, &cells[k + 1]);
    length += ColoursLength(drawing, pen) + Utf8Length(drawing.glyph);
    pen = After(drawing, pen);
  }
  return length;
}

void ScreenWriter::Put(const Cell& cell, const Cell* next, std::string& out) {
  const Drawing drawing = Choose(cell, pen_, next);
  SetColours(drawing, out);
  AppendUtf8(drawing.glyph, out);
  // At the last column the cursor stays put or wraps, depending on the
  // terminal: its place is unknown.
  if (at_ && at_->column + 1 < columns_) {
    ++at_->column;
  } else {
    at_.reset();
  }
}

int ScreenWriter::ColoursLength(const Drawing& drawing, const Pen& pen) const {
  const bool newFore = drawing.fore && drawing.fore != pen.fore;
  const bool newBack = drawing.back && drawing.back != pen.back;
  const bool newReverse = drawing.reverse != pen.reverse;
  if (!newFore && !newBack && !newReverse) return 0;
  // "7" or "27", the colours, and a ";" between each two.
  const int parts = (newFore ? 1 : 0) + (newBack ? 1 : 0) + (newReverse ? 1 : 0);
  return 2 + parts + (newReverse ? (drawing.reverse ? 1 : 2) : 0) +
         (newFore ? drawing.foreLength : 0) + (newBack ? drawing.backLength : 0);
}

void ScreenWriter::SetColours(const Drawing& drawing, std::string& out) {
  const bool newFore = drawing.fore && drawing.fore != pen_.fore;
  const bool newBack = drawing.back && drawing.back != pen_.back;
  const bool newReverse = drawing.reverse != pen_.reverse;
  if (!newFore && !newBack && !newReverse) return;
  out += "\x1b[";
  if (newReverse) out += drawing.reverse ? "7" : "27";
  if (newReverse && newFore) out += ';';
  if (newFore) AppendColour('3', *drawing.fore, trueColour_, out);
  if ((newReverse || newFore) && newBack) out += ';';
  if (newBack) AppendColour('4', *drawing.back, trueColour_, out);
  out += 'm';
  pen_ = After(drawing, pen_);
}

}  // namespace host
