// The machine's screen as terminal character cells: mode 13h as pairs of
// pixels (an upper-half block draws two pixels in one cell), text mode as
// the PC's own characters in the sixteen text colours. The terminal display
// compares these cells with the ones it sent last and sends only the changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

// `glyph` kPixelPair (no Unicode character): the cell shows two pixels,
// `fore` the upper one and `back` the lower one. Otherwise a character in
// colour `fore` on `back`.
constexpr char32_t kPixelPair = 0xFFFFFFFF;

struct Cell {
  char32_t glyph = kPixelPair;
  std::uint32_t fore = 0;  // 0xRRGGBB
  std::uint32_t back = 0;
  bool operator==(const Cell&) const = default;
};

// Where the picture goes on a terminal of `columns` x `rows` cells.
struct Layout {
  int left = 0;  // offset of the picture's top-left cell, 0-based
  int top = 0;
  int columns = 0;  // size of the picture in cells
  int rows = 0;
  bool operator==(const Layout&) const = default;
};

// Mode 13h keeps the 4:3 shape of the tube in cells that hold two pixels,
// one above the other (about square): 267 x 100 cells when the terminal is
// that large, else the largest picture of that shape that fits, at least
// one cell. Text mode takes 80 x 25 cells, clipped. Either is centred.
Layout FitPicture(std::uint8_t mode, int columns, int rows);

// What a terminal of `columns` x `rows` cells too small for the screen in
// `mode` says on its last row, fitted to its width; "" when the screen
// fits (text mode needs 80 x 25 cells; mode 13h is scaled to fit any).
std::string SizeNotice(std::uint8_t mode, int columns, int rows);

// Scales a true-colour picture of `width` x `height` down to `toWidth` x
// `toHeight` (each no larger than the source, at least 1): every target pixel
// is the average of the source area it covers, partly covered source pixels
// counted by their share, so that every source pixel weighs the same.
class Downscaler {
 public:
  Downscaler(int width, int height, int toWidth, int toHeight);
  void Scale(const std::uint32_t* source, std::vector<std::uint32_t>& target);

 private:
  // One target pixel's share of a row or column: source pixels `first`..,
  // with weights that add up to the source length.
  struct Span {
    int first = 0;
    std::vector<std::uint32_t> weights;
  };
  static std::vector<Span> Spans(int from, int to);

  int width_, height_, toWidth_, toHeight_;
  int columnTaps_ = 1;                        // source pixels a target column takes
  std::vector<int> columnFirst_;              // per target column: its first source pixel
  std::vector<std::uint32_t> columnWeights_;  // per target column: columnTaps_ weights
  std::vector<Span> rowSpans_;
  std::vector<std::uint32_t> rowSums_;     // per source row, per target column: r, g, b
  std::vector<std::uint32_t> columnSums_;  // for one target row: r, g, b
};

// The cells of `layout` for the machine's current mode. Mode 13h pixels go
// through the colour registers and `scaler` (built for 320 x 200 to
// layout.columns x 2 * layout.rows).
void MakeCells(const pc::Machine& machine, const Layout& layout, Downscaler* scaler,
               std::vector<Cell>& cells);

}  // namespace host
