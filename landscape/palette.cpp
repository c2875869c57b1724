// BasePalette: every map byte is a height and its own colour, so the
// palette reads as terrain: blue water, greens darkening with height, and a
// ramp from dark green to white on the peaks.
#include "landscape/tables.h"

namespace landscape {

namespace {

// Green of the 24 peak entries 232..255; their red and blue are equal and
// grow evenly, (63 * (entry - 231)) div 24.
constexpr std::uint8_t kPeakGreens[24] = {33, 34, 36, 37, 39, 40, 41, 43, 44, 46, 47, 49,
                                          50, 51, 53, 54, 56, 57, 58, 60, 61, 63, 63, 63};

constexpr std::array<std::uint8_t, 768> BuildBasePalette() {
  std::array<std::uint8_t, 768> palette{};  // entry 0 black: height 0 is invisible
  for (int entry = 1; entry < 256; ++entry) {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    if (entry <= 39) {  // water, a little greener with depth
      green = static_cast<std::uint8_t>(entry);
      blue = 50;
    } else if (entry <= 231) {  // land: 32 runs of six equal greens
      green = static_cast<std::uint8_t>(63 - (entry - 40) / 6);
    } else {  // peaks
      red = blue = static_cast<std::uint8_t>(63 * (entry - 231) / 24);
      green = kPeakGreens[entry - 232];
    }
    palette[entry * 3] = red;
    palette[entry * 3 + 1] = green;
    palette[entry * 3 + 2] = blue;
  }
  return palette;
}

}  // namespace

constexpr std::array<std::uint8_t, 768> BasePalette = BuildBasePalette();

}  // namespace landscape
