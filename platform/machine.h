// The state of the virtual PC: what a VGA card, the BIOS data area and the
// clock hold. The services of pc.h change it; displays, snapshots and tests
// read it. One machine per process, as there was one PC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

constexpr std::uint8_t kGraphicsMode = 0x13;  // 320x200, 256 colours
constexpr std::uint8_t kTextMode = 0x03;      // 80x25 colour text
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::size_t kFrameSize = 64000;
constexpr std::size_t kTextSize = 4000;  // 80 x 25 x (character, attribute)

// The space bar's keystroke: what a scripted key types.
constexpr std::uint16_t kSpaceBar = 0x3920;

// The BIOS keystroke buffer: 16 slots of which 15 can be used, since head
// equals tail exactly when it is empty.
struct KeyBuffer {
  static constexpr int kSlots = 16;
  std::array<std::uint16_t, kSlots> slots{};
  std::uint8_t head = 0;
  std::uint8_t tail = 0;

  bool Empty() const { return head == tail; }
  int Count() const { return (tail - head + kSlots) % kSlots; }
  // Returns false (and drops the keystroke) when the buffer is full.
  bool Push(std::uint16_t key);
  std::uint16_t Pop();
};

struct Machine {
  std::uint8_t mode = kTextMode;
  std::array<std::uint8_t, kFrameSize> frame{};
  std::array<std::uint8_t, 768> dac{};  // 256 x (red, green, blue), 0..63
  std::array<std::uint8_t, kTextSize> text{};
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorRow = 0;
  KeyBuffer keys;

  // Colour-register write position: register index and component 0..2.
  std::uint8_t dacIndex = 0;
  std::uint8_t dacComponent = 0;

  std::int64_t time = 0;       // emulated nanoseconds since program start
  std::int64_t refreshes = 0;  // retrace starts passed since program start
};

extern Machine machine;

// Text cell helpers (offsets into Machine::text).
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int TextOffset(int column, int row) { return (row * kTextColumns + column) * 2; }

}  // namespace pc
