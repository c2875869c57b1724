/*
 * Turns the machine's state into true-colour pixels without changing that state. Render picks the
 * path by video mode: mode 13h looks each frame byte up in the colour registers, and every other
 * mode is drawn as text, cell by cell from the font. Both paths set the picture's size and
 * overwrite all its pixels, so a caller can pass the same Picture again and again without clearing
 * it.
 */
#include "platform/picture.h"

#include "platform/fonts.h"
#include "platform/vga.h"

namespace pc {

namespace {

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{Expand6(r)} << 16 | std::uint32_t{Expand6(g)} << 8 | Expand6(b);
}

// The VGA repeats a glyph's eighth column into the ninth for the
// line-drawing codes, so that horizontal lines join; elsewhere it is blank.
bool NinthColumnRepeats(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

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
      // Bit 7 of the attribute is masked off, so backgrounds stay within 0..7: 1Eh and 9Eh both
      // give colour 14 on colour 1.
      const std::uint32_t background = TextColour((attribute >> 4) & 0x07);
      const bool cursorHere = cursor && row == state.cursorRow && column == state.cursorColumn;
      for (int y = 0; y < kTextCellHeight; ++y) {
        std::uint8_t bits = kFont8x16[character * kTextCellHeight + y];
        if (cursorHere && y >= kTextCellHeight - 2) bits = 0xFF;
        // The cursor sets the ninth column itself, since most characters would leave it blank and
        // the underline would be a pixel short.
        const bool ninth = (cursorHere && y >= kTextCellHeight - 2) ||
                           (NinthColumnRepeats(character) && (bits & 1));
        // Column 2, row 1, y 3 starts at pixel (16 + 3) * 720 + 18 = 13698.
        std::uint32_t* line =
            &picture
                 .pixels[static_cast<std::size_t>(row * kTextCellHeight + y) * kTextPictureWidth +
                         column * kTextCellWidth];
        for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) ? foreground : background;
        line[8] = ninth ? foreground : background;
      }
    }
  }
}

void RenderGraphics(const Machine& state, Picture& picture) {
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  picture.pixels.resize(kFrameSize);
  // Converting the 256 registers once spares doing it for each of 64000 pixels; a frame byte
  // cannot index past them.
  const Palette palette = Colours(state);
  for (std::size_t i = 0; i < kFrameSize; ++i) picture.pixels[i] = palette[state.frame[i]];
}

}  // namespace

Palette Colours(const Machine& state) {
  Palette palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = Rgb(state.dac[i * 3], state.dac[i * 3 + 1], state.dac[i * 3 + 2]);
  }
  return palette;
}

// The index is not checked: `colour` must be 0..15, which RenderText ensures by masking.
std::uint32_t TextColour(int colour) {
  const auto& rgb = kTextColours[static_cast<std::size_t>(colour)];
  return Rgb(rgb[0], rgb[1], rgb[2]);
}

void Render(const Machine& state, bool cursor, Picture& picture) {
  if (state.mode == kGraphicsMode) {
    RenderGraphics(state, picture);
  } else {
    RenderText(state, cursor, picture);
  }
}

Picture Render(const Machine& state, bool cursor) {
  Picture picture;
  Render(state, cursor, picture);
  return picture;
}

}  // namespace pc
