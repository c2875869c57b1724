// Relief projection and flight.
#include "landscape/relief.h"

#include "landscape/burst.h"
#include "landscape/draw.h"
#include "landscape/landscape.h"
#include "platform/pc.h"

namespace landscape {

PC_DATA std::array<std::array<ReliefPoint, kGridSize>, kGridSize> ReliefGrid{};
PC_DATA std::uint16_t windowLeft = 0;
PC_DATA std::uint16_t windowTop = 0;
PC_DATA std::int8_t driftX = 0;
PC_DATA std::int8_t driftY = 0;
PC_DATA std::int32_t frameCount = 0;

void ProjectPoint(int row, int column, std::uint8_t height) {
  ReliefPoint& point = GridPoint(row, column);
  point.worldX = 8 * column - 168;
  point.worldY = 170 - height / 2;
  point.worldZ = 8 * row - 168;
  // The eye is 416 units in front of the patch's centre, so the depth is
  // never zero; the near row is drawn at scale 1.
  const std::int32_t depth = point.worldZ + 416;
  point.screenX = static_cast<std::int16_t>(point.worldX * 256 / depth + 160);
  point.screenY = static_cast<std::int16_t>(point.worldY * 256 / depth);
}

void DrawRelief(std::uint16_t left, std::uint16_t top, std::uint8_t sink, bool plot) {
  // Far rows first, so that nearer points cover farther ones.
  for (int row = kGridSize; row >= 1; --row) {
    for (int column = 1; column <= kGridSize; ++column) {
      std::uint8_t height = MapByte(left + column, top + row);
      height = height >= sink ? static_cast<std::uint8_t>(height - sink) : std::uint8_t{0};
      ProjectPoint(row, column, height);
      ReliefPoint& point = GridPoint(row, column);
      // No second picture: the point erases only its own last pixel, even
      // where a point drawn earlier in this pass has just landed on it.
      pc::PokeFrame(point.screenOffset, 0);
      point.screenOffset = static_cast<std::uint16_t>(point.screenY * 320 + point.screenX);
      if (plot)
        PutPixel(static_cast<std::uint16_t>(point.screenX),
                 static_cast<std::uint16_t>(point.screenY), height);
    }
  }
}

namespace {

constexpr std::int32_t kBurstPeriod = 300;
constexpr std::int32_t kBurstFrame = 150;
constexpr std::uint16_t kLastLeft = 279;
constexpr std::uint16_t kLastTop = 159;

}  // namespace

void FlyRelief() {
  windowLeft = 1;
  windowTop = 1;
  driftX = +1;
  driftY = +1;
  frameCount = 0;
  for (;;) {
    ++frameCount;
    // Before the window moves, so that the burst takes the picture on the
    // screen.
    if (frameCount % kBurstPeriod == kBurstFrame) TileBurst(windowLeft, windowTop);
    windowTop = static_cast<std::uint16_t>(windowTop + driftY);
    windowLeft = static_cast<std::uint16_t>(windowLeft + driftX);
    if (windowTop == kLastTop) driftY = -1;
    if (windowLeft == kLastLeft) driftX = -1;
    if (windowTop == 1) driftY = +1;
    if (windowLeft == 1) driftX = +1;
    DrawRelief(windowLeft, windowTop, 0, true);
    // One pass per display refresh: the patch moves 70 cells a second on
    // any machine.
    WaitRetrace();
    if (pc::KeyWaiting()) return;
  }
}

}  // namespace landscape
