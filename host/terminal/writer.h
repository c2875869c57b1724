// Turns cells into terminal output (24-bit colour escapes, or the nearest
// of a 256-colour terminal's colours), sending only the cells that differ
// from what the terminal already shows, with the shortest cursor moves and
// colour changes it can find.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal/cells.h"

namespace host {

// The nearest colour code (16..255) of a 256-colour terminal to 0xRRGGBB.
int NearestXterm256(std::uint32_t colour);

// A line of the display's own on the terminal, outside the picture.
struct StatusLine {
  int row = 0;
  std::string text;  // plain, no wider than the terminal; "": none
};

class ScreenWriter {
 public:
  // A terminal that takes 24-bit colour (the default), or only 256 colours.
  explicit ScreenWriter(bool trueColour = true) : trueColour_(trueColour) {}

  struct Position {
    int column = 0;
    int row = 0;
    bool operator==(const Position&) const = default;
  };

  // The terminal is `columns` wide; nothing on it is known. The next
  // Update clears it (black), writes the status line and draws every cell of
  // `layout`.
  void Relayout(int columns, const Layout& layout, StatusLine status = {});

  // Appends to `out` what turns the shown picture into `cells` (of the
  // layout), then puts the cursor at `cursor` (a cell of the picture) and
  // shows it, or hides it when there is none. Appends nothing when nothing
  // changed.
  void Update(const std::vector<Cell>& cells, std::optional<Position> cursor, std::string& out);

  const Layout& layout() const { return layout_; }

 private:
  // The colours the terminal draws with (none: unknown), and whether it
  // swaps them (reverse video).
  struct Pen {
    std::optional<std::uint32_t> fore, back;
    bool reverse = false;
  };
  // One way to draw a cell: a glyph and the pen it needs (colours none:
  // any).
  struct Drawing {
    char32_t glyph = U' ';
    std::optional<std::uint32_t> fore, back;
    bool reverse = false;
    int foreLength = 0, backLength = 0;  // of the colours' escape parameters (set by WaysOf)
  };
  using Ways = std::array<Drawing, 4>;

  // Puts the cursor at cell `column` of the picture's `row` (whose cells
  // are `rowCells`), drawing the unchanged cells on the way where that is
  // shorter than a move.
  void SkipTo(const Cell* rowCells, int column, int row, std::string& out);
  // The bytes of the shortest cursor move to a cell, and the move itself.
  int MoveLength(int column, int row) const;
  void MoveTo(int column, int row, std::string& out);
  // The ways to draw a cell (up to four); the pen after a drawing.
  int WaysOf(const Cell& cell, Ways& ways) const;
  static Pen After(const Drawing& drawing, Pen pen);
  // The way to draw `cell` with `pen` that takes the fewest colour bytes,
  // counting those of the cell drawn after it (`next`, when not null).
  Drawing Choose(const Cell& cell, const Pen& pen, const Cell* next) const;
  // The bytes that drawing `count` cells from the cursor on takes, the
  // cell after them drawn next.
  int RedrawLength(const Cell* cells, int count) const;
  // Draws `cell` at the cursor, `next` (when not null) to be drawn after it.
  void Put(const Cell& cell, const Cell* next, std::string& out);
  // The length of the escape that sets a drawing's colours, 0 when they
  // are set already; and the escape itself.
  int ColoursLength(const Drawing& drawing, const Pen& pen) const;
  void SetColours(const Drawing& drawing, std::string& out);
  void PutStatus(std::string& out);

  bool trueColour_;
  int columns_ = 0;
  Layout layout_;
  StatusLine status_;
  bool cleared_ = false;
  std::vector<Cell> shown_;  // what the terminal shows of the picture
  // The terminal's state as far as this writer knows it.
  std::optional<Position> at_;
  Pen pen_;
  bool cursorShown_ = false;
  bool cursorKnown_ = false;
};

}  // namespace host
