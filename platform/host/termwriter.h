// Turns cells into terminal output (24-bit colour escapes), sending only
// the cells that differ from what the terminal already shows, with the
// shortest cursor moves and colour changes it can find.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/termcells.h"

namespace host {

class ScreenWriter {
 public:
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
  // The escape that sets these colours (none: keep), empty when they are set.
  std::string Colours(std::optional<std::uint32_t> fore, std::optional<std::uint32_t> back) const;

  int columns_ = 0;
  Layout layout_;
  bool cleared_ = false;
  std::vector<Cell> shown_;
  std::vector<bool> known_;  // shown_[i] is what the terminal shows
  // The terminal's state as far as this writer knows it.
  std::optional<Position> at_;
  std::optional<std::uint32_t> fore_, back_;
  bool cursorShown_ = false;
  bool cursorKnown_ = false;
};

}  // namespace host
