// Transparent PNG pixels laid on black. Grey made from colour is laid as
// libpng's simplified reader lays it: through its 8-bit sRGB to 16-bit
// linear table and its approximation of the inverse, so that a colour
// picture with transparency makes the same map as it did when that reader
// decoded it.
#pragma once

#include <cstdint>

namespace mkland {

// A grey pixel made from colour, sRGB-encoded, with its alpha (8 bits
// each).
std::uint8_t GreyOnBlack(std::uint8_t grey, std::uint8_t alpha);

// A sample that adds as it is (a height, or 16-bit linear grey) with its
// alpha, both 0..most: the sample in proportion to its alpha, rounded.
std::uint16_t InProportionOnBlack(std::uint16_t sample, std::uint16_t alpha, std::uint16_t most);

}  // namespace mkland
