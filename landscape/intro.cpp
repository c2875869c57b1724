// The intro.
#include "landscape/intro.h"

#include <new>

#include "landscape/draw.h"
#include "landscape/landscape.h"
#include "landscape/tables.h"
#include "platform/pc.h"

namespace landscape {

PC_DATA MorphTable* MorphPoints = nullptr;

namespace {

constexpr std::uint16_t kPauseMs = 1500;
constexpr std::int32_t kMorphSteps = 100;

// Register k shows height k as a brightness: 0..3 black, 252..255 white.
void LoadGreyRamp() {
  for (int k = 0; k <= 255; ++k) {
    const auto grey = static_cast<std::uint8_t>(k / 4);
    SetColourRegister(static_cast<std::uint8_t>(k), grey, grey, grey);
  }
}

// Blacks out the map from the right, one column per refresh, and from row
// 199 on from the bottom too, leaving columns 0..40 of rows 0..40.
void WipeToCorner() {
  for (int x = 319; x >= 41; --x) {
    WaitRetrace();
    const auto at = static_cast<std::uint16_t>(x);
    DrawLine(at, 0, at, 199, 0);
    if (x < 200) DrawLine(0, at, at, at, 0);
  }
}

// Step t of 100 from the grey ramp to BasePalette, every register.
void FadeToBasePalette(std::int32_t t) {
  for (int k = 0; k <= 255; ++k) {
    pc::Out(pc::kDacWriteIndex, static_cast<std::uint8_t>(k));
    const std::int32_t grey = k / 4;
    for (int component = 0; component < 3; ++component) {
      const std::int32_t target = BasePalette[k * 3 + component];
      pc::Out(pc::kDacData, static_cast<std::uint8_t>(grey + (target - grey) * t / kMorphSteps));
    }
  }
}

// Each point t/100 of the way from its flat position (column c, row r) to
// its relief position; near rows first, so farther points cover nearer ones.
void MorphStep(std::int32_t t) {
  for (int r = 1; r <= kGridSize; ++r) {
    for (int c = 1; c <= kGridSize; ++c) {
      MorphPoint& point = Morph(r, c);
      const ReliefPoint& relief = GridPoint(r, c);
      PutPixel(static_cast<std::uint16_t>(point.drawnX), static_cast<std::uint16_t>(point.drawnY),
               0);
      point.drawnX = c + (relief.screenX - c) * t / kMorphSteps;
      point.drawnY = r + (relief.screenY - r) * t / kMorphSteps;
      PutPixel(static_cast<std::uint16_t>(point.drawnX), static_cast<std::uint16_t>(point.drawnY),
               MapByte(c, r));
    }
  }
}

}  // namespace

void RunIntro() {
  MorphPoints = new (pc::GetMem(sizeof(MorphTable))) MorphTable;
  LoadGreyRamp();
  pc::CopyToFrame(HeightMap, kMapSize);
  pc::Delay(kPauseMs);
  WipeToCorner();
  // Projects window (0, 0) without drawing: grid point (r, c) is map byte
  // (c, r). The stored offsets are all 0, so only pixel (0, 0) goes black.
  DrawRelief(0, 0, 0, false);
  pc::Delay(kPauseMs);
  for (int r = 1; r <= kGridSize; ++r)
    for (int c = 1; c <= kGridSize; ++c) Morph(r, c) = {c, r};
  // What is left is exactly the 40x40 block of flat positions.
  DrawLine(0, 0, 0, 40, 0);
  DrawLine(0, 0, 40, 0, 0);
  for (std::int32_t t = 0; t <= kMorphSteps; ++t) {
    FadeToBasePalette(t);
    WaitRetrace();
    MorphStep(t);
  }
}

}  // namespace landscape
