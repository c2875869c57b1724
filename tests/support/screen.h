// The machine's screen as a person reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace testsupport {

// The characters of a text row, trailing blanks dropped.
std::string TextRow(const std::array<std::uint8_t, pc::kTextSize>& text, int row);

}  // namespace testsupport
