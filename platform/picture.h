// What a person sees of the machine, as true-colour pixels: mode 13h at
// 320x200 through the colour registers, text mode at 720x400 from 9x16
// cells as a VGA draws it, with its blinking cursor. Displays, snapshots
// and recordings share it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace pc {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row-major
};

constexpr int kTextCellWidth = 9;
constexpr int kTextCellHeight = 16;
constexpr int kTextPictureWidth = kTextColumns * kTextCellWidth;  // 720
constexpr int kTextPictureHeight = kTextRows * kTextCellHeight;   // 400

// A 6-bit colour component (0..63) as 8 bits (0..255).
constexpr std::uint8_t Expand6(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The 256 colour registers as 0xRRGGBB.
using Palette = std::array<std::uint32_t, 256>;
Palette Colours(const Machine& state);

// Text colour 0..15 as 0xRRGGBB.
std::uint32_t TextColour(int colour);

// The VGA blinks the text cursor at a sixteenth of the refresh rate: shown
// for eight refreshes, hidden for eight.
constexpr bool CursorShown(std::int64_t refreshes) { return refreshes / 8 % 2 == 0; }

// The picture of the machine's current mode into `picture`. `cursor` draws
// the text-mode cursor (an underline in the last two rows of its cell).
void Render(const Machine& state, bool cursor, Picture& picture);
Picture Render(const Machine& state, bool cursor = false);

}  // namespace pc
