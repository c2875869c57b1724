// Turns cells into terminal output (24-bit colour escapes, or the nearest
// of a 256-colour terminal's colours), sending only the cells that differ
// from what the terminal already shows, with the shortest cursor moves and
// colour changes it can find.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/terminal/cells.h"

namespace host {

// The nearest colour code (16..255) of a 256-colour terminal to 0xRRGGBB.
int NearestXterm256(std::uint32_t colour);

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
  // Update clears it (black) and draws every cell of `layout`.
  void Relayout(int columns, const Layout& layout);

  // Appends to `out` what turns the shown picture into `cells` (of the
  // layout), then puts the cursor at `cursor` (a cell of the picture) and
  // shows it, or hides it when there is none. Appends nothing when nothing
  // changed.
  void Update(const std::vector<Cell>& cells, std::optional<Position> cursor, std::string& out);

  const Layout& layout() const { return layout_; }

 private:
  void MoveTo(int column, int row, std::string& out);
  void Put(const Cell& cell, std::string& out);
  // The length of the escape that sets these colours (none: any), 0 when
  // they are set already; and the escape itself.
  int ColoursLength(std::optional<std::uint32_t> fore, std::optional<std::uint32_t> back) const;
  void SetColours(std::optional<std::uint32_t> fore, std::optional<std::uint32_t> back,
                  std::string& out);

  bool trueColour_;
  int columns_ = 0;
  Layout layout_;
  bool cleared_ = false;
  std::vector<Cell> shown_;  // what the terminal shows of the picture
  // The terminal's state as far as this writer knows it.
  std::optional<Position> at_;
  std::optional<std::uint32_t> fore_, back_;
  bool cursorShown_ = false;
  bool cursorKnown_ = false;
};

}  // namespace host
