// The tile burst: every 300 flight frames the relief's pixels fly apart on
// straight lines into a flat 40x40 tile at the patch's own place on the
// map, hold, and fly back.
#include "landscape/burst.h"

#include "landscape/draw.h"
#include "landscape/intro.h"
#include "landscape/landscape.h"
#include "platform/pc.h"

namespace landscape {

namespace {

constexpr std::int8_t kFlatStep = 50;
constexpr std::uint16_t kHoldMs = 1500;

// Tile point (i, j) is grid point (41 - i, j): the far row at the top.
std::uint8_t TileColour(std::uint16_t left, std::uint16_t top, int i, int j) {
  return MapByte(left + j, top + 41 - i);
}

void DrawFlatTile(std::uint16_t left, std::uint16_t top) {
  for (int i = 1; i <= kGridSize; ++i)
    for (int j = 1; j <= kGridSize; ++j)
      PutPixel(static_cast<std::uint16_t>(left + j), static_cast<std::uint16_t>(top + i),
               TileColour(left, top, i, j));
}

// Each point t/50 of the way from its relief position S to its flat
// position F, far row first.
void BurstStep(std::uint16_t left, std::uint16_t top, std::int8_t t) {
  for (int i = 1; i <= kGridSize; ++i) {
    for (int j = 1; j <= kGridSize; ++j) {
      MorphPoint& point = Morph(i, j);
      const ReliefPoint& relief = GridPoint(41 - i, j);
      const std::int32_t flatX = left + j;
      const std::int32_t flatY = top + i;
      PutPixel(static_cast<std::uint16_t>(point.drawnX), static_cast<std::uint16_t>(point.drawnY),
               0);
      point.drawnX = relief.screenX + (flatX - relief.screenX) * t / kFlatStep;
      point.drawnY = relief.screenY + (flatY - relief.screenY) * t / kFlatStep;
      PutPixel(static_cast<std::uint16_t>(point.drawnX), static_cast<std::uint16_t>(point.drawnY),
               TileColour(left, top, i, j));
    }
  }
}

}  // namespace

void TileBurst(std::uint16_t left, std::uint16_t top) {
  // t runs 0..50, once one step past the tile to 51, and back to 0.
  std::int8_t t = -1;
  std::int8_t direction = +1;
  for (;;) {
    t = static_cast<std::int8_t>(t + direction);
    if (t == kFlatStep + 1) {
      direction = -1;
      // The whole tile fills the holes of the pass at 50 for the pause.
      DrawFlatTile(left, top);
      pc::Delay(kHoldMs);
    }
    WaitRetrace();
    BurstStep(left, top, t);
    if (direction == -1 && t <= 0) return;
  }
}

}  // namespace landscape
