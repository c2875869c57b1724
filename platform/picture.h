// What a person sees of the machine, as true-colour pixels: mode 13h at
// 320x200 through the colour registers, text mode at 720x400 from 9x16
// cells as a VGA draws it. Snapshots, recordings and displays share it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace pc {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row-major
};

constexpr int kTextPictureWidth = 720;
constexpr int kTextPictureHeight = 400;

// A 6-bit colour component (0..63) as 8 bits (0..255).
constexpr std::uint8_t Expand6(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// Colour register `index` as 0xRRGGBB.
std::uint32_t DacColour(const Machine& state, int index);

// Text colour 0..15 as 0xRRGGBB.
std::uint32_t TextColour(int colour);

// The picture of the machine's current mode. `cursor` draws the text-mode
// cursor (an underline in the last two rows of its cell).
Picture Render(const Machine& state, bool cursor = false);

// Only the 720x400 picture of the text screen.
void RenderText(const Machine& state, bool cursor, Picture& picture);

}  // namespace pc
