// The main sequence of the memorial loader and the two small routines that
// its phases share.
#include "memorial/memorial.h"
#include "platform/pc.h"

namespace memorial {

PC_DATA bool notFinished;

bool KeyWaiting() { return pc::KeyWaiting(); }

// The BIOS service works on the 16-bit offset 320 * row + column, so a
// column just outside 0..319 wraps into the row above or below.
std::uint8_t ReadPixel(std::int16_t x, std::int16_t y) {
  return pc::ReadPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  pc::PokeFrame(static_cast<std::uint16_t>(320 * y + x), colour);
}

void ResetMemorial() {
  notFinished = false;
  Drops = {};
  dripCount = 0;
  spawnAttempts = 0;
  paradeStep = 0;
  chomperFrame = 0;
  closing = false;
  hold = 0;
}

void MemorialMain() {
  notFinished = true;
  if (pc::FirstArgument() == "/?") {
    ShowCreditsPage();
    pc::Halt(0);
  }
  pc::Randomize();
  DrawOpening();
  ResetDrops();
  if (!RunSingleDrips()) {
    notFinished = false;
    DrawTitle();
    RunRain();
  }
  RunChomperParade();
  ShowEndText();
  pc::Halt(0);
}

}  // namespace memorial
