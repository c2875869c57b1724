// Transparent PNG pixels laid on black, as libpng's simplified reader lays
// them: through its 8-bit sRGB to 16-bit linear table and its approximation
// of the inverse, so that a picture with transparency makes the same map
// as it did when that reader decoded it.
#pragma once

#include <cstdint>

namespace mkland {

// A grey pixel with alpha, 8 bits each, as libpng gives it in its
// "optimized" alpha mode: opaque pixels sRGB-encoded, the others linear and
// already multiplied by their alpha.
std::uint8_t OptimizedGreyOnBlack(std::uint8_t grey, std::uint8_t alpha);

// A grey pixel made from colour, sRGB-encoded, with its alpha (8 bits
// each).
std::uint8_t GreyOnBlack(std::uint8_t grey, std::uint8_t alpha);

// A 16-bit linear grey pixel made from colour, with its alpha.
std::uint16_t LinearGreyOnBlack(std::uint16_t grey, std::uint16_t alpha);

}  // namespace mkland
