#include "platform/picture.h"

#include "platform/fonts.h"
#include "platform/vga.h"

namespace pc {

namespace {

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{Expand6(r)} << 16 | std::uint32_t{Expand6(g)} << 8 | Expand6(b);
}

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// The VGA repeats a glyph's eighth column into the ninth for the
// line-drawing codes, so that horizontal lines join; elsewhere it is blank.
bool NinthColumnRepeats(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

}  // namespace

std::uint32_t DacColour(const Machine& state, int index) {
  const std::uint8_t* rgb = &state.dac[static_cast<std::size_t>(index) * 3];
  return Rgb(rgb[0], rgb[1], rgb[2]);
}

std::uint32_t TextColour(int colour) {
  const auto& rgb = kTextColours[static_cast<std::size_t>(colour)];
  return Rgb(rgb[0], rgb[1], rgb[2]);
}

void RenderText(const Machine& state, bool cursor, Picture& picture) {
  picture.width = kTextPictureWidth;
  picture.height = kTextPictureHeight;
  picture.pixels.resize(static_cast<std::size_t>(kTextPictureWidth) * kTextPictureHeight);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const int offset = TextOffset(column, row);
      const std::uint8_t character = state.text[offset];
      const std::uint8_t attribute = state.text[offset + 1];
      const std::uint32_t foreground = TextColour(attribute & 0x0F);
      const std::uint32_t background = TextColour((attribute >> 4) & 0x07);
      const bool cursorHere = cursor && row == state.cursorRow && column == state.cursorColumn;
      for (int y = 0; y < kCellHeight; ++y) {
        std::uint8_t bits = kFont8x16[character * kCellHeight + y];
        if (cursorHere && y >= kCellHeight - 2) bits = 0xFF;
        const bool ninth = (cursorHere && y >= kCellHeight - 2) || (NinthColumnRepeats(character) && (bits & 1));
        std::uint32_t* line = &picture.pixels[static_cast<std::size_t>(row * kCellHeight + y) * kTextPictureWidth +
                                              column * kCellWidth];
        for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) ? foreground : background;
        line[8] = ninth ? foreground : background;
      }
    }
  }
}

Picture Render(const Machine& state, bool cursor) {
  Picture picture;
  if (state.mode != kGraphicsMode) {
    RenderText(state, cursor, picture);
    return picture;
  }
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  std::uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = DacColour(state, i);
  picture.pixels.resize(kFrameSize);
  for (std::size_t i = 0; i < kFrameSize; ++i) picture.pixels[i] = colours[state.frame[i]];
  return picture;
}

}  // namespace pc
