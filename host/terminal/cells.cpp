#include "host/terminal/cells.h"

#include <algorithm>
#include <array>

#include "platform/fonts.h"
#include "platform/picture.h"

namespace host {

namespace {

constexpr int kFullRows = pc::kScreenHeight / 2;  // two pixels a row, as the PC has them

Layout Centre(int columns, int rows, int width, int height) {
  return {(columns - width) / 2, (rows - height) / 2, width, height};
}

void GraphicsCells(const pc::Machine& machine, const Layout& layout, Downscaler& scaler,
                   std::vector<Cell>& cells) {
  const pc::Palette palette = pc::Colours(machine);
  std::vector<std::uint32_t> pixels(pc::kFrameSize);
  for (std::size_t i = 0; i < pc::kFrameSize; ++i) pixels[i] = palette[machine.frame[i]];
  std::vector<std::uint32_t> small;
  scaler.Scale(pixels.data(), small);
  for (int row = 0; row < layout.rows; ++row) {
    for (int x = 0; x < layout.columns; ++x) {
      cells[row * layout.columns + x] = {kPixelPair, small[2 * row * layout.columns + x],
                                         small[(2 * row + 1) * layout.columns + x]};
    }
  }
}

// The attribute's low four bits are the foreground, the next three the
// background; the top bit (blink) is not shown.
void TextCells(const pc::Machine& machine, const Layout& layout, std::vector<Cell>& cells) {
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const int offset = pc::TextOffset(column, row);
      const std::uint8_t character = machine.text[offset];
      const std::uint8_t attribute = machine.text[offset + 1];
      // Code 0 shows as a blank on the PC; no terminal draws U+0000.
      const char32_t unicode = pc::kCp437ToUnicode[character];
      const char32_t glyph = unicode == 0 ? U' ' : unicode;
      cells[row * layout.columns + column] = {glyph, pc::TextColour(attribute & 0x0F),
                                              pc::TextColour((attribute >> 4) & 0x07)};
    }
  }
}

}  // namespace

Layout FitPicture(std::uint8_t mode, int columns, int rows) {
  if (mode != pc::kGraphicsMode) {
    return Centre(columns, rows, std::min(columns, pc::kTextColumns),
                  std::min(rows, pc::kTextRows));
  }
  // A half block is about a square pixel, and the picture is 4:3 on the
  // tube: rows as many as the height allows (no more than the PC's 100) and
  // the width keeps in shape, 8/3 columns a row.
  const int height = std::max(1, std::min({rows, kFullRows, columns * 3 / 8}));
  const int width = std::max(1, std::min(columns, (16 * height + 3) / 6));
  return Centre(columns, rows, width, height);
}

std::string SizeNotice(std::uint8_t mode, int columns, int rows) {
  if (mode == pc::kGraphicsMode || (columns >= pc::kTextColumns && rows >= pc::kTextRows))
    return "";
  const std::string needed = std::to_string(pc::kTextColumns) + "x" + std::to_string(pc::kTextRows);
  const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
  // The longest of these that fits, else the shortest cut at the edge.
  const std::string forms[] = {
      "this page needs a terminal of " + needed + "; this one is " + size,
      "needs " + needed + ", not " + size,
      needed + " needed",
  };
  for (const std::string& form : forms) {
    if (static_cast<int>(form.size()) <= columns) return form;
  }
  return forms[2].substr(0, static_cast<std::size_t>(columns));
}

std::vector<Downscaler::Span> Downscaler::Spans(int from, int to) {
  // Target pixel i covers [i * from, (i + 1) * from) and source pixel j
  // covers [j * to, (j + 1) * to), both in units of 1 / (from * to) of the
  // picture; the overlap is source pixel j's weight in target pixel i.
  std::vector<Span> spans(to);
  for (int i = 0; i < to; ++i) {
    const int begin = i * from;
    const int end = begin + from;
    spans[i].first = begin / to;
    for (int j = spans[i].first; j * to < end; ++j) {
      const int overlap = std::min(end, (j + 1) * to) - std::max(begin, j * to);
      spans[i].weights.push_back(static_cast<std::uint32_t>(overlap));
    }
  }
  return spans;
}

Downscaler::Downscaler(int width, int height, int toWidth, int toHeight)
    : width_(width),
      height_(height),
      toWidth_(toWidth),
      toHeight_(toHeight),
      rowSpans_(Spans(height, toHeight)),
      rowSums_(static_cast<std::size_t>(height) * toWidth * 3) {
  // Across a row every target column takes the same number of source
  // pixels, the most any takes, with zero weights where it covers fewer:
  // the inner loop then has no bounds of its own to test.
  const std::vector<Span> columns = Spans(width, toWidth);
  for (const Span& span : columns) {
    columnTaps_ = std::max(columnTaps_, static_cast<int>(span.weights.size()));
  }
  columnWeights_.assign(static_cast<std::size_t>(toWidth) * columnTaps_, 0);
  for (int x = 0; x < toWidth; ++x) {
    const Span& span = columns[x];
    const int first = std::min(span.first, width - columnTaps_);
    columnFirst_.push_back(first);
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      columnWeights_[static_cast<std::size_t>(x) * columnTaps_ + (span.first - first) + k] =
          span.weights[k];
    }
  }
}

void Downscaler::Scale(const std::uint32_t* source, std::vector<std::uint32_t>& target) {
  // Across each source row first, then down the columns of those sums.
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = source + static_cast<std::size_t>(y) * width_;
    std::uint32_t* sums = &rowSums_[static_cast<std::size_t>(y) * toWidth_ * 3];
    const std::uint32_t* weights = columnWeights_.data();
    for (int x = 0; x < toWidth_; ++x, weights += columnTaps_) {
      const std::uint32_t* pixels = row + columnFirst_[x];
      std::uint32_t r = 0, g = 0, b = 0;
      for (int k = 0; k < columnTaps_; ++k) {
        r += weights[k] * (pixels[k] >> 16);
        g += weights[k] * ((pixels[k] >> 8) & 0xFF);
        b += weights[k] * (pixels[k] & 0xFF);
      }
      *sums++ = r;
      *sums++ = g;
      *sums++ = b;
    }
  }
  // Down the columns of those sums, a whole target row at a time. Each
  // target pixel's sums weigh the source area width x height: divided by it
  // with rounding, as a multiplication by its reciprocal in 48-bit fixed
  // point (exact for sums below 2^25, far above what they reach).
  const std::uint64_t total = static_cast<std::uint64_t>(width_) * height_;
  const std::uint64_t reciprocal = (std::uint64_t{1} << 48) / total + 1;
  const std::size_t rowLength = static_cast<std::size_t>(toWidth_) * 3;
  std::vector<std::uint32_t>& sums = columnSums_;
  sums.resize(rowLength);
  target.resize(static_cast<std::size_t>(toWidth_) * toHeight_);
  for (int y = 0; y < toHeight_; ++y) {
    const Span& span = rowSpans_[y];
    std::fill(sums.begin(), sums.end(), static_cast<std::uint32_t>(total / 2));  // rounding
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      const std::uint32_t weight = span.weights[k];
      const std::uint32_t* row =
          &rowSums_[static_cast<std::size_t>(span.first + static_cast<int>(k)) * rowLength];
      for (std::size_t i = 0; i < rowLength; ++i) sums[i] += weight * row[i];
    }
    std::uint32_t* out = &target[static_cast<std::size_t>(y) * toWidth_];
    for (int x = 0; x < toWidth_; ++x) {
      const auto average = [&](int c) {
        return static_cast<std::uint32_t>((sums[x * 3 + c] * reciprocal) >> 48);
      };
      out[x] = average(0) << 16 | average(1) << 8 | average(2);
    }
  }
}

void MakeCells(const pc::Machine& machine, const Layout& layout, Downscaler* scaler,
               std::vector<Cell>& cells) {
  cells.resize(static_cast<std::size_t>(layout.columns) * layout.rows);
  if (machine.mode == pc::kGraphicsMode) {
    GraphicsCells(machine, layout, *scaler, cells);
  } else {
    TextCells(machine, layout, cells);
  }
}

}  // namespace host
