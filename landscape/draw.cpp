#include "landscape/draw.h"

#include <cstdlib>
#include <utility>

#include "platform/pc.h"

namespace landscape {

void SetVideoMode(std::uint8_t mode) { pc::SetVideoMode(mode); }

void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  // Two shifts and an addition instead of a multiplication, wrapping at 64K
  // as the segment offset does.
  const auto offset = static_cast<std::uint16_t>((y << 8) + (y << 6) + x);
  pc::PokeFrame(offset, colour);
}

void DrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour) {
  const std::int32_t lx = std::abs(std::int32_t{x2} - x1);
  const std::int32_t ly = std::abs(std::int32_t{y2} - y1);
  // Steep lines step along y; ties step along x.
  const bool steep = ly > lx;
  std::int32_t major1 = steep ? y1 : x1;
  std::int32_t minor1 = steep ? x1 : y1;
  std::int32_t major2 = steep ? y2 : x2;
  std::int32_t minor2 = steep ? x2 : y2;
  // Always draw from the end with the smaller major coordinate.
  if (major1 > major2) {
    std::swap(major1, major2);
    std::swap(minor1, minor2);
  }
  const std::int32_t minorStep = minor2 > minor1 ? 1 : -1;
  const std::int32_t major = major2 - major1;
  const std::int32_t minor = std::abs(minor2 - minor1);
  // The error term starts at 2 * (minor - major), so the minor coordinate
  // moves when the ideal line reaches the next whole value.
  std::int32_t d = 2 * (minor - major);
  const std::int32_t straight = 2 * minor;
  const std::int32_t diagonal = 2 * (minor - major);

  const auto plot = [&](std::int32_t majorAt, std::int32_t minorAt) {
    const auto a = static_cast<std::uint16_t>(majorAt);
    const auto b = static_cast<std::uint16_t>(minorAt);
    if (steep) {
      PutPixel(b, a, colour);
    } else {
      PutPixel(a, b, colour);
    }
  };
  plot(major1, minor1);
  for (std::int32_t at = major1 + 1; at <= major2; ++at) {
    if (d < 0) {
      d += straight;
    } else {
      minor1 += minorStep;
      d += diagonal;
    }
    plot(at, minor1);
  }
}

void WaitRetrace() {
  // Until a retrace has begun (at once if one is in progress), then until
  // it ends.
  while ((pc::In(pc::kInputStatus) & pc::kRetraceBit) == 0) {
  }
  while ((pc::In(pc::kInputStatus) & pc::kRetraceBit) != 0) {
  }
}

}  // namespace landscape
