// Host keys as BIOS keystrokes (scan code high, ASCII low), US layout.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

enum class Key {
  kEscape,
  kEnter,
  kBackspace,
  kTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// A typed character (ASCII 1..127, control characters as Ctrl+letter).
std::optional<std::uint16_t> KeystrokeForCharacter(std::uint8_t ascii);

// A key without a character of its own.
std::uint16_t KeystrokeForKey(Key key);

// The key the machine acts on itself (platform/display.h) that `key` with
// Ctrl held gives in every display: F11 and F12 slower and faster; Left,
// Right and Home the seeks. nullopt for other keys.
std::optional<std::uint16_t> MachineKeyWithCtrl(Key key);

// Ctrl+S stops the machine as Pause does, as DOS stopped its output at
// either: a terminal sends it where it sends no Pause key.
constexpr std::uint8_t kPauseCharacter = 0x13;

}  // namespace host
