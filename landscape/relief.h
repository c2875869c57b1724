// The relief: a 40x40 patch of the map projected in perspective, one pixel
// per grid point coloured by its height, and the flight that moves it.
#pragma once

#include <array>
#include <cstdint>

namespace landscape {

constexpr int kGridSize = 40;

// Grid row 1 is the nearest row of the patch, row 40 the farthest; column 1
// the left edge.
struct ReliefPoint {
  std::int32_t worldX;
  std::int32_t worldY;  // grows downward
  std::int32_t worldZ;
  std::int16_t screenX;
  std::int16_t screenY;
  std::uint16_t screenOffset;  // the pixel this point drew last
};

// Rows and columns count from 1: use GridPoint(row, column).
extern std::array<std::array<ReliefPoint, kGridSize>, kGridSize> ReliefGrid;

inline ReliefPoint& GridPoint(int row, int column) { return ReliefGrid[row - 1][column - 1]; }

// The flight: grid column c reads map column windowLeft + c, grid row r map
// row windowTop + r; the window drifts one cell a frame on each axis.
extern std::uint16_t windowLeft;
extern std::uint16_t windowTop;
extern std::int8_t driftX;
extern std::int8_t driftY;
extern std::int32_t frameCount;

// Fills the world and screen position of point (row, column) at a height.
void ProjectPoint(int row, int column, std::uint8_t height);

// One pass over all 1600 points, far row first: each erases its previous
// pixel and, when `plot` is set, draws its new one in its height less `sink`.
void DrawRelief(std::uint16_t left, std::uint16_t top, std::uint8_t sink, bool plot);

// Flies the patch until a keystroke is waiting, and leaves it waiting.
void FlyRelief();

}  // namespace landscape
