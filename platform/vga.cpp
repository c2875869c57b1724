// Video BIOS and VGA ports: mode switch, colour registers, retrace status,
// pixel read-back, frame-buffer and text-screen writes.
#include "platform/vga.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/session.h"

namespace pc {

Machine machine;

const std::array<std::array<std::uint8_t, 3>, 16> kTextColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

namespace {

// The hue circle of the default palette: for each of 24 hues, which of five
// levels (0 = lowest .. 4 = highest) red, green and blue take.
constexpr std::uint8_t kHueLevels[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

// The five levels for each of three intensities times three saturations.
constexpr std::uint8_t kLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

constexpr std::array<std::uint8_t, 768> BuildDefaultDac() {
  std::array<std::uint8_t, 768> dac{};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) dac[i * 3 + c] = kTextColours[i][c];
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) dac[(16 + i) * 3 + c] = kGreys[i];
  int index = 32;
  for (const auto& levels : kLevels)
    for (const auto& hue : kHueLevels) {
      for (int c = 0; c < 3; ++c) dac[index * 3 + c] = levels[hue[c]];
      ++index;
    }
  return dac;  // 248..255 stay black
}

}  // namespace

const std::array<std::uint8_t, 768> kDefaultDac = BuildDefaultDac();

namespace {

void BlankTextScreen() {
  for (std::size_t i = 0; i < kTextSize; i += 2) {
    machine.text[i] = ' ';
    machine.text[i + 1] = 0x07;
  }
}

}  // namespace

void PowerOn() {
  machine = Machine{};
  machine.dac = kDefaultDac;
  BlankTextScreen();
}

void SetVideoMode(std::uint8_t mode) {
  ++session.modeSwitches;
  for (pc::Observer* observer : session.observers) observer->BeforeModeSwitch(machine);
  Charge(Service::kModeSet);
  machine.mode = mode;
  machine.dac = kDefaultDac;
  machine.dacIndex = 0;
  machine.dacComponent = 0;
  machine.cursorColumn = 0;
  machine.cursorRow = 0;
  if (mode == kGraphicsMode) {
    machine.frame.fill(0);
  } else {
    BlankTextScreen();
  }
  if (session.display != nullptr) session.display->ModeSet(machine);
}

void Out(std::uint16_t port, std::uint8_t value) {
  Charge(Service::kPortOut);
  if (port == kDacWriteIndex) {
    machine.dacIndex = value;
    machine.dacComponent = 0;
  } else if (port == kDacData) {
    machine.dac[machine.dacIndex * 3 + machine.dacComponent] = value & 0x3F;
    if (++machine.dacComponent == 3) {
      machine.dacComponent = 0;
      ++machine.dacIndex;
    }
  }
}

std::uint8_t In(std::uint16_t port) {
  if (port != kInputStatus) {
    Charge(Service::kPortIn);
    return 0xFF;
  }
  // A busy wait polls this port over and over with nothing in between.
  // Once two polls in a row would read the same bit, the clock goes
  // straight to the first poll that sees it change: the loop ends at the
  // same emulated instant as polling one by one, at a fraction of the work.
  const bool polledJustBefore = clock.calls == clock.lastPollCall;
  Charge(Service::kPortIn);
  bool bit = InRetrace(machine.time);
  if (polledJustBefore && bit == clock.lastPollBit) {
    const std::int64_t cost = clock.cost[static_cast<int>(Service::kPortIn)];
    const std::int64_t polls = (NextRetraceChange(machine.time) - machine.time + cost - 1) / cost;
    ChargeMany(Service::kPortIn, polls);
    bit = InRetrace(machine.time);
  }
  clock.lastPollCall = clock.calls;
  clock.lastPollBit = bit;
  return bit ? kRetraceBit : 0;
}

// Byte i of the copy is written when i + 1 byte times have passed, so a
// refresh during the copy shows the part copied so far, as a card scanning
// memory would.
void CopyToFrame(const std::uint8_t* source, std::size_t count) {
  count = std::min(count, kFrameSize);
  const std::int64_t start = machine.time;
  const std::int64_t cost = clock.cost[static_cast<int>(Service::kFrameCopy)];
  clock.calls += count;
  std::size_t copied = 0;
  for (;;) {
    const auto written = static_cast<std::size_t>((clock.nextEvent - start) / cost);
    const std::size_t upTo = std::clamp(written, copied, count);
    std::copy(source + copied, source + upTo, machine.frame.begin() + copied);
    copied = upTo;
    if (copied == count) break;
    AdvanceTo(clock.nextEvent);
  }
  AdvanceTo(start + cost * static_cast<std::int64_t>(count));
}

void PokeText(std::uint16_t offset, std::uint8_t value) {
  Charge(Service::kTextWrite);
  if (offset < kTextSize) machine.text[offset] = value;
}

}  // namespace pc
