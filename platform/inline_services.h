// The services a program calls in its innermost loops, defined where the
// program sees them, so that the compiler puts them in the loop: a call
// costs more than the service (and in the page, every call that may reach
// a refresh costs ASYNCIFY's bookkeeping besides).
#pragma once

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

inline void PokeFrame(std::uint16_t offset, std::uint8_t colour) {
  Charge(Service::kFrameWrite);
  if (offset < kFrameSize) machine.frame[offset] = colour;
}

inline std::uint8_t ReadPixel(std::uint16_t column, std::uint16_t row) {
  Charge(Service::kPixelRead);
  const auto offset = static_cast<std::uint16_t>(row * 320 + column);
  return offset < kFrameSize ? machine.frame[offset] : 0;
}

inline std::uint16_t Random(std::uint16_t n) {
  Charge(Service::kRandom);
  if (dos.randomSource) return dos.randomSource(n);
  // A linear congruential generator in fixed 32-bit arithmetic; the high
  // bits, scaled to n, give the draw.
  dos.randSeed = dos.randSeed * 1664525u + 1013904223u;
  return static_cast<std::uint16_t>((std::uint64_t{dos.randSeed} * n) >> 32);
}

inline bool KeyWaiting() {
  Charge(Service::kKeyTest);
  return !machine.keys.Empty();
}

}  // namespace pc
