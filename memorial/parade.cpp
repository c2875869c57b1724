// The chomper parade: eleven bands of chomping sprites cross the screen,
// alternately right and left, and their black rears wipe the scene away.
// Nothing paces it: each step follows the one before at once.
#include "memorial/memorial.h"
#include "platform/pc.h"

namespace memorial {

namespace {

constexpr int kFrameCount = 6;
constexpr int kSpriteWidth = 24;
constexpr std::uint8_t kBody = 21;  // yellow
constexpr std::uint8_t kRear = 22;  // black: the rear, the corners, the mouth

// The build of each sprite row: `rear` pixels of colour 22 from sprite
// column 1, body up to column `end`, the last `mouth[f]` of them colour 22
// in frame f; transparent after `end`. Frame 0 has the widest mouth, frame 5
// is shut.
struct SpriteRow {
  int rear;
  int end;
  int mouth[kFrameCount];
};

constexpr SpriteRow kSpriteRows[kStripHeight] = {
    {9, 16, {0, 0, 0, 0, 0, 0}},    {6, 19, {0, 0, 0, 0, 0, 0}},
    {5, 20, {0, 0, 0, 0, 0, 0}},    {4, 21, {0, 0, 0, 0, 0, 0}},
    {3, 22, {2, 0, 0, 0, 0, 0}},    {2, 23, {5, 3, 0, 0, 0, 0}},
    {2, 23, {7, 7, 3, 0, 0, 0}},    {1, 24, {10, 10, 8, 4, 0, 0}},
    {1, 24, {12, 12, 12, 9, 5, 0}}, {1, 24, {13, 13, 13, 13, 13, 0}},
    {1, 24, {12, 12, 12, 9, 5, 0}}, {1, 24, {10, 10, 8, 4, 0, 0}},
    {2, 23, {7, 6, 3, 0, 0, 0}},    {2, 23, {5, 3, 0, 0, 0, 0}},
    {3, 22, {2, 0, 0, 0, 0, 0}},    {4, 21, {0, 0, 0, 0, 0, 0}},
    {5, 20, {0, 0, 0, 0, 0, 0}},    {6, 19, {0, 0, 0, 0, 0, 0}},
    {9, 16, {0, 0, 0, 0, 0, 0}},
};

// Frame 1 is the one lopsided frame: its row 6 reaches column 24, one more
// mouth pixel than its row 12.
constexpr int RowEnd(int row, int frame) {
  return row == 6 && frame == 1 ? 24 : kSpriteRows[row].end;
}

// Strip column of sprite column x (1..24) of frame f.
constexpr int StripColumn(int frame, int x) { return kSpriteWidth * frame + x + 1; }

constexpr std::array<std::uint8_t, kStripWidth * kStripHeight> BuildStrip() {
  std::array<std::uint8_t, kStripWidth * kStripHeight> strip{};
  for (int f = 0; f < kFrameCount; ++f) {
    for (int y = 0; y < kStripHeight; ++y) {
      const SpriteRow& row = kSpriteRows[y];
      const int end = RowEnd(y, f);
      for (int x = 1; x <= end; ++x) {
        const bool black = x <= row.rear || x > end - row.mouth[f];
        strip[kStripWidth * y + StripColumn(f, x)] = black ? kRear : kBody;
      }
    }
  }
  return strip;
}

// Right-moving bands start at rows 0, 36, ... 180; left-moving ones at
// 18, 54, ... 162, so that neighbouring bands share a row.
constexpr int kBandSpacing = 36;
constexpr int kRightBands = 6;
constexpr int kLeftBands = 5;
constexpr int kLeftBandTop = 18;

// Copies a sprite pixel into every band of one direction, top band first.
void DrawInBands(int column, int row, int bands, std::uint8_t colour) {
  for (int k = 0; k < bands; ++k) {
    PutPixel(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row + kBandSpacing * k),
             colour);
  }
}

// One pass over the frame's pixels: rear column 1 first, each top to
// bottom; `mirrored` for the left-moving bands, whose fronts face left.
void DrawPass(bool mirrored) {
  for (int x = 1; x <= kSpriteWidth; ++x) {
    for (int y = 0; y < kStripHeight; ++y) {
      const std::uint8_t p = ChomperStrip[kStripWidth * y + StripColumn(chomperFrame, x)];
      const int c = paradeStep + x - 2;
      if (p == 0 || c > 319) continue;
      if (mirrored) {
        DrawInBands(319 - c, kLeftBandTop + y, kLeftBands, p);
      } else {
        DrawInBands(c, y, kRightBands, p);
      }
    }
  }
}

}  // namespace

const std::array<std::uint8_t, kStripWidth* kStripHeight> ChomperStrip = BuildStrip();

PC_DATA std::int16_t paradeStep;
PC_DATA std::uint8_t chomperFrame;
PC_DATA bool closing;
PC_DATA std::uint8_t hold;

void StartParade() {
  paradeStep = 0;
  chomperFrame = 0;
  hold = 0;
  closing = true;
}

// Each frame is held for three steps; the mouth shuts and opens again in a
// ping-pong between frames 0 and 5.
bool ParadeStep() {
  hold = static_cast<std::uint8_t>(hold == 2 ? 0 : hold + 1);
  ++paradeStep;
  DrawPass(false);
  DrawPass(true);
  if (hold == 0) {
    chomperFrame = static_cast<std::uint8_t>(closing ? chomperFrame + 1 : chomperFrame - 1);
    if (chomperFrame == 0 || chomperFrame == kFrameCount - 1) closing = !closing;
  }
  return paradeStep == 320;
}

void RunChomperParade() {
  StartParade();
  while (!ParadeStep()) {
  }
}

}  // namespace memorial
