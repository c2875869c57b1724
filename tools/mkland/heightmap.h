// The map that `landscape` reads from LANDSCAP.DTA: 320x200 bytes, row
// after row from the top, each byte a height that is also a colour index
// into the program's palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mkland {

constexpr int kMapWidth = 320;
constexpr int kMapHeight = 200;
constexpr std::size_t kMapSize = 64000;

using HeightMap = std::array<std::uint8_t, kMapSize>;

// Where the palette changes role: 1..39 water, 40..231 land, 232..255
// peaks. Height 0 is the black of the screen.
constexpr int kFirstWater = 1;
constexpr int kFirstLand = 40;
constexpr int kFirstPeak = 232;

}  // namespace mkland
