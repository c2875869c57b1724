// Host keys as BIOS keystrokes. The scan codes are those of the PC's US
// keyboard (set 1, as the BIOS stores them in its buffer); a shifted
// character has the scan code of its unshifted key.
#include "host/shared/keymap.h"

#include <array>

#include "platform/display.h"

namespace host {
namespace {

// The printable characters of each key, unshifted and shifted, with the
// key's scan code: row by row, as on the keyboard.
struct KeyCharacters {
  std::uint8_t scan;
  char plain;
  char shifted;
};

constexpr std::array<KeyCharacters, 48> kPrintable = {{
    {0x29, '`', '~'},  {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'},
    {0x06, '5', '%'},  {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('},
    {0x0B, '0', ')'},  {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'},
    {0x12, 'e', 'E'},  {0x13, 'r', 'R'},  {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'},
    {0x17, 'i', 'I'},  {0x18, 'o', 'O'},  {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'},
    {0x2B, '\\', '|'}, {0x1E, 'a', 'A'},  {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'},
    {0x22, 'g', 'G'},  {0x23, 'h', 'H'},  {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'},
    {0x27, ';', ':'},  {0x28, '\'', '"'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'},  {0x35, '/', '?'},  {0x39, ' ', ' '},
}};

// Control characters 1Ch..1Fh come from Ctrl with \ ] 6 and -.
constexpr std::array<std::uint8_t, 4> kControlSymbolScan = {0x2B, 0x1B, 0x07, 0x0C};

constexpr std::uint16_t Keystroke(std::uint8_t scan, std::uint8_t ascii) {
  return static_cast<std::uint16_t>(scan << 8 | ascii);
}

// The scan code of the key that types `letter` ('a'..'z').
std::uint8_t LetterScan(char letter) {
  for (const KeyCharacters& key : kPrintable) {
    if (key.plain == letter) return key.scan;
  }
  return 0;
}

}  // namespace

std::optional<std::uint16_t> KeystrokeForCharacter(std::uint8_t ascii) {
  // The keys whose own character is a control code, rather than Ctrl+letter.
  switch (ascii) {
    case 0x08:
      return KeystrokeForKey(Key::kBackspace);
    case 0x09:
      return KeystrokeForKey(Key::kTab);
    case 0x0D:
      return KeystrokeForKey(Key::kEnter);
    case 0x1B:
      return KeystrokeForKey(Key::kEscape);
    case 0x7F:
      return Keystroke(0x0E, 0x7F);  // Ctrl+Backspace
    default:
      break;
  }
  if (ascii >= 0x01 && ascii <= 0x1A) {
    return Keystroke(LetterScan(static_cast<char>('a' + ascii - 1)), ascii);
  }
  if (ascii >= 0x1C && ascii <= 0x1F) return Keystroke(kControlSymbolScan[ascii - 0x1C], ascii);
  for (const KeyCharacters& key : kPrintable) {
    if (key.plain == static_cast<char>(ascii) || key.shifted == static_cast<char>(ascii)) {
      return Keystroke(key.scan, ascii);
    }
  }
  return std::nullopt;
}

std::uint16_t KeystrokeForKey(Key key) {
  // Indexed by Key. Keys without a character carry ASCII 0; F11 and F12
  // have the enhanced keyboard's codes.
  constexpr std::array<std::uint16_t, 26> kKeys = {
      0x011B, 0x1C0D, 0x0E08, 0x0F09,                  // Escape, Enter, Backspace, Tab
      0x4800, 0x5000, 0x4B00, 0x4D00,                  // Up, Down, Left, Right
      0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300,  // Home, End, PgUp, PgDn, Ins, Del
      0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00,          // F1..F5
      0x4000, 0x4100, 0x4200, 0x4300, 0x4400,          // F6..F10
      0x8500, 0x8600,                                  // F11, F12
  };
  return kKeys[static_cast<std::size_t>(key)];
}

std::optional<std::uint16_t> MachineKeyWithCtrl(Key key) {
  switch (key) {
    case Key::kF11:
      return pc::kSlowerKey;
    case Key::kF12:
      return pc::kFasterKey;
    case Key::kLeft:
      return pc::kSeekBackKey;
    case Key::kRight:
      return pc::kSeekAheadKey;
    case Key::kHome:
      return pc::kSeekStartKey;
    default:
      return std::nullopt;
  }
}

}  // namespace host
