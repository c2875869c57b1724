// The drip simulation: drops fall a row per step, sway at random, are thrown
// outwards near the top and drawn towards the middle further down, and come
// to rest on solid pixels (colour above 5). The frame buffer is the only
// grid: every neighbour is read back through the video BIOS.
#include "memorial/memorial.h"
#include "platform/pc.h"

namespace memorial {

PC_DATA std::array<Drop, kDropCount> Drops;
PC_DATA std::uint16_t dripCount;
PC_DATA std::uint16_t spawnAttempts;

namespace {

constexpr int kPollsPerStep = 20000;
constexpr std::uint16_t kLastSpawnAttempt = 350;
constexpr std::int16_t kBottomRow = 197;

bool Solid(std::int16_t x, std::int16_t y) { return ReadPixel(x, y) > 5; }

std::int16_t Roll(std::uint16_t n) { return static_cast<std::int16_t>(pc::Random(n)); }

// The band pushes: outwards by Random(2) * Random(10), inwards by
// Random(2) * Random(4) * Random(2), every factor drawn, left to right.
std::int16_t Throw() {
  const std::int16_t a = Roll(2);
  return static_cast<std::int16_t>(a * Roll(10));
}

std::int16_t Pull() {
  const std::int16_t a = Roll(2);
  const std::int16_t b = Roll(4);
  return static_cast<std::int16_t>(a * b * Roll(2));
}

std::int16_t Clamp(std::int16_t x) {
  if (x < 1) return 1;
  if (x > 320) return 320;
  return x;
}

// A sway into an occupied pixel falls back to straight down; the clamp
// allows column 320, pixel 0 of the next row.
void BlockSway(Drop& drop) {
  if (ReadPixel(drop.x, drop.y) != 0) drop.x = drop.prevX;
  drop.x = Clamp(drop.x);
}

// The new pixel first, then the old one erased: the screen keeps no second
// picture, so a drop is never missing from it.
void Draw(Drop& drop) {
  PutPixel(drop.x, drop.y, drop.colour);
  PutPixel(drop.prevX, drop.prevY, 0);
  drop.prevX = drop.x;
  drop.prevY = drop.y;
}

// Left of column 160 drops are thrown left in rows 1..24 and drawn right
// below; right of it the mirror image. A drop that the left band pushes
// into the right band is treated by that band as well.
void PushByBands(Drop& drop) {
  if (drop.x > 25 && drop.x < 160) {
    drop.x = static_cast<std::int16_t>(drop.y < 25 ? drop.x - Throw() : drop.x + Pull());
  }
  if (drop.x > 160 && drop.x < 295) {
    drop.x = static_cast<std::int16_t>(drop.y < 25 ? drop.x + Throw() : drop.x - Pull());
  }
}

// The clauses in order, each tested left to right and stopping at the first
// test that fails, so a Random(40) is drawn only when its clause gets there.
bool ComesToRest(const Drop& drop) {
  const std::int16_t x = drop.x;
  const std::int16_t y = drop.y;
  const auto right = static_cast<std::int16_t>(x + 1);
  const auto left = static_cast<std::int16_t>(x - 1);
  const auto below = static_cast<std::int16_t>(y + 1);
  return Solid(x, below) ||
         (Solid(right, y) && Solid(right, below) && x < 319 && pc::Random(40) == 1) ||
         (Solid(left, y) && Solid(left, below) && pc::Random(40) == 1) || y == kBottomRow;
}

// Twenty read-backs and draws whose results are discarded: a dead drop
// costs a frame as much as a live one.
void IdleDeadDrop() {
  for (int i = 0; i < 20; ++i) {
    ReadPixel(10, 10);
    pc::Random(50);
  }
}

// Returns false when the 350th attempt killed the drop.
bool Spawn(Drop& drop) {
  spawnAttempts = 0;
  while (drop.stuck) {
    ++spawnAttempts;
    drop.x = static_cast<std::int16_t>(pc::Random(320) + 1);
    drop.prevX = drop.x;
    drop.colour = static_cast<std::uint8_t>(pc::Random(5) + 1);
    const std::uint8_t top = ReadPixel(drop.x, 1);
    drop.y = 0;
    drop.prevY = 0;
    if (spawnAttempts == kLastSpawnAttempt) {
      drop.colour = DeadColour;  // whatever row 1 holds
      return false;
    }
    drop.stuck = top != 0;
  }
  return true;
}

}  // namespace

void ResetDrops() {
  for (Drop& drop : Drops) {
    drop = Drop{};
    drop.stuck = true;
  }
}

void MoveSingleDrip(Drop& drop) {
  if (drop.stuck) {
    drop.x = static_cast<std::int16_t>(pc::Random(320));
    drop.y = 0;
    drop.prevX = drop.x;
    drop.prevY = 0;
    drop.colour = static_cast<std::uint8_t>(pc::Random(5) + 1);
    drop.stuck = false;
    ++dripCount;
  }
  ++drop.y;
  drop.x = static_cast<std::int16_t>(drop.x + Roll(3) - 1);
  BlockSway(drop);
  Draw(drop);
  // At rest a single drip keeps its passable colour, and only what lies
  // straight below can stop it.
  if (Solid(drop.x, static_cast<std::int16_t>(drop.y + 1)) || drop.y == kBottomRow) {
    drop.stuck = true;
  }
}

bool RunSingleDrips() {
  Drop& drip = Drops[0];
  for (;;) {
    for (int poll = 0; poll < kPollsPerStep; ++poll) {
      if (KeyWaiting()) return true;
    }
    MoveSingleDrip(drip);
    if (dripCount == 5) return false;  // the fifth drip is still in flight
  }
}

void MoveRainDrop(Drop& drop) {
  if (drop.colour == DeadColour) {
    IdleDeadDrop();
    return;
  }
  if (!Spawn(drop)) return;
  ++drop.y;
  drop.x = static_cast<std::int16_t>(drop.x + Roll(3) - 1);
  PushByBands(drop);
  BlockSway(drop);
  Draw(drop);
  if (ComesToRest(drop)) {
    drop.stuck = true;
    // The drop's own pixel holds its colour 1..5: 6..10 looks the same
    // and is solid, so the drops pile up.
    PutPixel(drop.x, drop.y, static_cast<std::uint8_t>(drop.colour + 5));
  }
}

void RainFrame() {
  for (Drop& drop : Drops) MoveRainDrop(drop);
}

void RunRain() {
  do {
    RainFrame();
  } while (!KeyWaiting());
}

}  // namespace memorial
