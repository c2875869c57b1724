// Bitmap fonts in the PC's character set (code page 437), one byte per
// glyph row, bit 7 the leftmost pixel. See fonts/LICENSE for their source.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// 8x8 glyphs for the 40x25 console of mode 13h: code c at bytes 8c..8c+7.
extern const std::array<std::uint8_t, 256 * 8> kFont8x8;

// 8x16 glyphs for text mode: code c at bytes 16c..16c+15.
extern const std::array<std::uint8_t, 256 * 16> kFont8x16;

// Code page 437 to Unicode, for terminals and host text.
extern const std::array<char32_t, 256> kCp437ToUnicode;

}  // namespace pc
