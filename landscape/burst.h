// The tile burst: the relief flies apart into a flat tile and back.
#pragma once

#include <cstdint>

namespace landscape {

// Works on the relief of the window (left, top) as the last pass drew it.
void TileBurst(std::uint16_t left, std::uint16_t top);

}  // namespace landscape
