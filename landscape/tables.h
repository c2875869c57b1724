// The constant tables compiled into landscape: the terrain palette, the
// glyphs of the group tag, the bit masks that test a glyph row, and the tag.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace landscape {

// 256 colour registers x (red, green, blue), 0..63, in register order: the
// form in which the whole palette goes to the card in one run.
extern const std::array<std::uint8_t, 768> BasePalette;

// 128 glyphs of 16 rows, top row first; bit 7 of a row is its leftmost pixel.
constexpr int kGlyphRows = 16;
extern const std::array<std::uint8_t, 128 * kGlyphRows> GlyphFont;

// Entry b is 2 to the power b: a row's bit b is set when row AND mask = mask.
constexpr std::array<std::uint8_t, 8> BitMasks = {1, 2, 4, 8, 16, 32, 64, 128};

// The three characters drawn under the sinking relief, numbered 1..3.
constexpr std::string_view GroupTag = "zAR";

}  // namespace landscape
