/*
 * Keeps a model of what the terminal shows and appends only the escapes and glyphs that bring it
 * in line with the wanted cells. Relayout forgets the model, so the following Update clears the
 * terminal and draws each cell of the layout. For a cell that differs, Update has MoveTo bring the
 * cursor there, then Put picks the cheapest glyph and colours. The tracked position and colours
 * describe the terminal after the appended bytes, so these must reach it complete and in order.
 */
#include "platform/host/termwriter.h"

#include <array>
#include <cstddef>

namespace host {

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kFullBlock = U'\u2588';
constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

// U+2580 takes the three-byte branch and becomes E2 96 80.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The selector ends in ';', and neither the escape's start nor its closing 'm' is added, so that
// two colours can share one escape. The red shift has no mask: the top byte of the colour must be
// zero.
void AppendColour(const char* selector, std::uint32_t colour, std::string& out) {
  out += selector;
  AppendNumber(static_cast<int>(colour >> 16), out);
  out += ';';
  AppendNumber(static_cast<int>((colour >> 8) & 0xFF), out);
  out += ';';
  AppendNumber(static_cast<int>(colour & 0xFF), out);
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
      // The same picture two ways: fore is the upper pixel, so the lower half block needs the
      // colours swapped.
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
  const std::size_t count = static_cast<std::size_t>(layout.columns) * layout.rows;
  shown_.assign(count, Cell{});
  // The flags are needed because a wanted cell may equal the Cell{} filler and would otherwise be
  // skipped.
  known_.assign(count, false);
  at_.reset();
  fore_.reset();
  back_.reset();
  cursorKnown_ = false;
}

void ScreenWriter::Update(const std::vector<Cell>& cells, std::optional<Position> cursor,
                          std::string& out) {
  if (!cleared_) {
    // Black around the picture, as the PC's monitor border.
    out += "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
    // The reset leaves the terminal's own default foreground, which has no known RGB value; the
    // background was just set to black, ahead of the erase that fills with it.
    fore_.reset();
    back_ = 0;
    at_.reset();
    cleared_ = true;
  }
  bool hidden = false;
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < layout_.columns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row) * layout_.columns + column;
      if (known_[i] && shown_[i] == cells[i]) continue;
      if (!hidden && (cursorShown_ || !cursorKnown_)) {
        out += "\x1b[?25l";  // no cursor flying over the picture while it is drawn
        cursorShown_ = false;
        cursorKnown_ = true;
      }
      // Set even when no escape was needed, so the check runs for the first changed cell only.
      hidden = true;
      MoveTo(layout_.left + column, layout_.top + row, out);
      Put(cells[i], out);
      shown_[i] = cells[i];
      known_[i] = true;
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

// Positions count from 0 here, from 1 in the absolute escape. From column 10 to 14 on row 4,
// "\x1b[5;15H" takes 7 bytes and "\x1b[4C" takes 4, so the relative move wins.
void ScreenWriter::MoveTo(int column, int row, std::string& out) {
  if (at_ && at_->column == column && at_->row == row) return;
  std::string best = "\x1b[";
  AppendNumber(row + 1, best);
  best += ';';
  AppendNumber(column + 1, best);
  best += 'H';
  if (at_) {
    std::string relative = "\x1b[";
    if (at_->row == row) {
      const int distance = column - at_->column;
      // A count of 1 is the default and is left out. Distance can't be 0, since that case returned
      // at the top.
      if (distance != 1 && distance != -1)
        AppendNumber(distance > 0 ? distance : -distance, relative);
      relative += distance > 0 ? 'C' : 'D';
    } else if (column == 0 && row > at_->row) {
      if (row - at_->row != 1) AppendNumber(row - at_->row, relative);
      relative += 'E';
    }
    // A size of 2 is the bare introducer: no relative form applied.
    if (relative.size() > 2 && relative.size() < best.size()) best = relative;
  }
  out += best;
  at_ = Position{column, row};
}

// Expects the cursor to be at the cell already. With blue as foreground and red as background set,
// a pair of red over blue costs no colour bytes as a lower half block, while the upper half would
// need both colours sent. On a tie the first way stays.
void ScreenWriter::Put(const Cell& cell, std::string& out) {
  std::array<Drawing, 2> ways;
  const int count = Drawings(cell, ways);
  std::string colours = Colours(ways[0].fore, ways[0].back);
  int chosen = 0;
  for (int k = 1; k < count; ++k) {
    std::string other = Colours(ways[k].fore, ways[k].back);
    if (other.size() < colours.size()) {
      colours = std::move(other);
      chosen = k;
    }
  }
  out += colours;
  // A colour the drawing doesn't name was not sent, so the terminal still holds the old one.
  if (ways[chosen].fore) fore_ = ways[chosen].fore;
  if (ways[chosen].back) back_ = ways[chosen].back;
  AppendUtf8(ways[chosen].glyph, out);
  // At the last column the cursor stays put or wraps, depending on the
  // terminal: its place is unknown.
  if (at_ && at_->column + 1 < columns_) {
    ++at_->column;
  } else {
    at_.reset();
  }
}

std::string ScreenWriter::Colours(std::optional<std::uint32_t> fore,
                                  std::optional<std::uint32_t> back) const {
  // An unknown current colour differs from every requested one, so it is sent.
  const bool newFore = fore && fore != fore_;
  const bool newBack = back && back != back_;
  std::string out;
  if (!newFore && !newBack) return out;
  out += "\x1b[";
  if (newFore) AppendColour("38;2;", *fore, out);
  if (newFore && newBack) out += ';';
  if (newBack) AppendColour("48;2;", *back, out);
  out += 'm';
  return out;
}

}  // namespace host
