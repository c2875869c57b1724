// The VGA card's fixed tables and the mode switch's effect on the machine.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The colour registers as the BIOS loads them for mode 13h: the sixteen
// text colours, a grey ramp, three times 72 hues, eight blacks.
extern const std::array<std::uint8_t, 768> kDefaultDac;

// The sixteen text colours as red, green, blue (0..63).
extern const std::array<std::array<std::uint8_t, 3>, 16> kTextColours;

// The machine as DOS leaves it when a program starts: text mode, a blank
// screen in light grey, the cursor top left, the default colour registers.
void PowerOn();

}  // namespace pc
