// The still parts of the scene: the graphics mode and its colours, the
// heading, the valley ground, and the title between two dotted rules. All of
// it is terrain for the drops, which read it back pixel by pixel.
#include <cmath>

#include "memorial/memorial.h"
#include "platform/pc.h"

namespace memorial {

namespace {

struct ColourRegister {
  std::uint8_t index, red, green, blue;
};

// Ground and drop colours 1..5, the same again as 6..10 for drops at rest
// (solid, yet the same on screen), white 11, and the chompers' yellow body
// and black rear.
constexpr ColourRegister kSceneColours[] = {
    {1, 5, 5, 40},    {2, 10, 10, 50}, {3, 50, 20, 40}, {4, 30, 5, 30}, {5, 40, 40, 40},
    {6, 5, 5, 40},    {7, 10, 10, 50}, {8, 50, 20, 40}, {9, 30, 5, 30}, {10, 40, 40, 40},
    {11, 63, 63, 63}, {21, 63, 63, 0}, {22, 0, 0, 0},
};

void SetColour(const ColourRegister& colour) {
  pc::Out(pc::kDacWriteIndex, colour.index);
  pc::Out(pc::kDacData, colour.red);
  pc::Out(pc::kDacData, colour.green);
  pc::Out(pc::kDacData, colour.blue);
}

// One Random(11) per pixel, columns left to right, each top to bottom; 0
// leaves holes, 1..5 are passable for the drops, 6..10 solid. Row 199 stays 0.
void DrawGround() {
  for (std::int16_t x = 0; x <= 319; ++x) {
    for (auto y = static_cast<std::int16_t>(195 - GroundDepth(x)); y <= 198; ++y) {
      PutPixel(x, y, static_cast<std::uint8_t>(pc::Random(11)));
    }
  }
}

// A rule of dots in colour 7 on every second column, gaps written as 0.
void DrawRule(std::int16_t y, int dotParity) {
  for (std::int16_t x = 90; x <= 238; ++x) {
    PutPixel(x, y, x % 2 == dotParity ? 7 : 0);
  }
}

}  // namespace

void SweepHidden(const Box& box) {
  for (std::int16_t x = box.left; x <= box.right; ++x) {
    for (std::int16_t y = box.top; y <= box.bottom; ++y) {
      if (ReadPixel(x, y) == HiddenColour) PutPixel(x, y, 0);
    }
  }
}

// No value of the expression lies near a half, so any double evaluation
// rounds to the same depth.
std::int16_t GroundDepth(std::int16_t x) {
  const double depth = std::sqrt(160.0) - std::sqrt(static_cast<double>(x));
  return static_cast<std::int16_t>(std::lround(depth * depth));
}

void DrawOpening() {
  pc::SetVideoMode(pc::kGraphicsMode);
  SetColour({HiddenColour, 0, 0, 0});  // before any text is written
  pc::WriteLn();
  pc::WriteLn("       In memory of...");
  pc::WriteLn();
  pc::Write("           ");  // the title continues here, at column 11 of row 3
  for (const ColourRegister& colour : kSceneColours) SetColour(colour);
  DrawGround();
  SweepHidden(kOpeningSweep);
}

void DrawTitle() {
  // Clears the heading and whatever the single drips left in the band.
  for (std::int16_t y = 1; y <= 20; ++y) {
    for (std::int16_t x = 10; x <= 319; ++x) PutPixel(x, y, 0);
  }
  pc::Write("The Lantern Chamber");
  SweepHidden(kTitleSweep);
  DrawRule(33, 1);  // the lower rule: dots on odd columns
  DrawRule(21, 0);  // the upper rule: dots on even columns, one pixel across
}

}  // namespace memorial
