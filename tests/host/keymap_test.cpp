// Host keys as BIOS keystrokes: typed characters and special keys.
#include "host/shared/keymap.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// One expected pair. The keystroke holds the scan code in its high byte and the character in its
// low byte: 'a' is 0x1E61, scan code 0x1E and character 0x61.
struct CharacterCase {
  std::uint8_t ascii;
  std::uint16_t keystroke;
};

TEST(KeystrokeForCharacter, UsLayoutScanCodes) {
  // Characters typed with the same key differ only in the low byte: '1' and '!' are 0x0231 and
  // 0x0221.
  const CharacterCase cases[] = {
      {'a', 0x1E61},
      {'A', 0x1E41},
      {'z', 0x2C7A},
      {'m', 0x326D},
      {'1', 0x0231},
      {'!', 0x0221},
      {'0', 0x0B30},
      {')', 0x0B29},
      {'-', 0x0C2D},
      {'_', 0x0C5F},
      {'=', 0x0D3D},
      {'+', 0x0D2B},
      {'[', 0x1A5B},
      {'}', 0x1B7D},
      {';', 0x273B},
      {':', 0x273A},
      {'\'', 0x2827},
      {'"', 0x2822},
      {'`', 0x2960},
      {'~', 0x297E},
      {'\\', 0x2B5C},
      {'|', 0x2B7C},
      {',', 0x332C},
      {'<', 0x333C},
      {'.', 0x342E},
      {'/', 0x352F},
      {'?', 0x353F},
      {' ', 0x3920},
      // The keys whose character is a control code.
      {0x0D, 0x1C0D},
      {0x1B, 0x011B},
      {0x08, 0x0E08},
      {0x09, 0x0F09},
      {0x7F, 0x0E7F},
      // Ctrl with a letter or a symbol.
      {0x01, 0x1E01},
      {0x03, 0x2E03},
      {0x0A, 0x240A},
      {0x1A, 0x2C1A},
      {0x1C, 0x2B1C},
      {0x1D, 0x1B1D},
      {0x1E, 0x071E},
      {0x1F, 0x0C1F},
  };
  for (const CharacterCase& c : cases) {
    // An empty result compares unequal to a keystroke, so a missing mapping fails here without
    // being dereferenced.
    EXPECT_EQ(KeystrokeForCharacter(c.ascii), c.keystroke) << "ASCII " << int{c.ascii};
  }
}

TEST(KeystrokeForCharacter, EveryAsciiCharacterKeepsItsCode) {
  for (int ascii = 1; ascii <= 127; ++ascii) {
    const auto keystroke = KeystrokeForCharacter(static_cast<std::uint8_t>(ascii));
    ASSERT_TRUE(keystroke.has_value()) << ascii;
    EXPECT_EQ(*keystroke & 0xFF, ascii);
    // A scan code of zero would mean that the character has no key.
    EXPECT_NE(*keystroke >> 8, 0) << ascii;
  }
  for (int letter = 'a'; letter <= 'z'; ++letter) {
    // These three can be dereferenced because the loop above has asserted a value for every code
    // from 1 to 127.
    const auto lower = KeystrokeForCharacter(static_cast<std::uint8_t>(letter));
    const auto upper = KeystrokeForCharacter(static_cast<std::uint8_t>(letter - 'a' + 'A'));
    const auto control = KeystrokeForCharacter(static_cast<std::uint8_t>(letter - 'a' + 1));
    if (letter == 'h' || letter == 'i' || letter == 'm') continue;  // Backspace, Tab, Enter
    EXPECT_EQ(*lower >> 8, *upper >> 8) << char(letter);
    EXPECT_EQ(*lower >> 8, *control >> 8) << char(letter);
  }
  // Zero and the bytes from 0x80 up have no keystroke; both ends of the upper range are tried.
  EXPECT_FALSE(KeystrokeForCharacter(0).has_value());
  EXPECT_FALSE(KeystrokeForCharacter(0x80).has_value());
  EXPECT_FALSE(KeystrokeForCharacter(0xFF).has_value());
}

struct KeyCase {
  Key key;
  std::uint16_t keystroke;
};

TEST(KeystrokeForKey, BiosCodes) {
  // Keys that type no character have a low byte of zero. Escape, Enter, Backspace and Tab give the
  // same keystrokes as their control codes do above. F11 and F12 do not continue the run of F1 to
  // F10: F10 is 0x44 and F11 is 0x85.
  const KeyCase cases[] = {
      {Key::kEscape, 0x011B}, {Key::kEnter, 0x1C0D},  {Key::kBackspace, 0x0E08},
      {Key::kTab, 0x0F09},    {Key::kUp, 0x4800},     {Key::kDown, 0x5000},
      {Key::kLeft, 0x4B00},   {Key::kRight, 0x4D00},  {Key::kHome, 0x4700},
      {Key::kEnd, 0x4F00},    {Key::kPageUp, 0x4900}, {Key::kPageDown, 0x5100},
      {Key::kInsert, 0x5200}, {Key::kDelete, 0x5300}, {Key::kF1, 0x3B00},
      {Key::kF2, 0x3C00},     {Key::kF9, 0x4300},     {Key::kF10, 0x4400},
      {Key::kF11, 0x8500},    {Key::kF12, 0x8600},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(KeystrokeForKey(c.key), c.keystroke) << static_cast<int>(c.key);
  }
}

}  // namespace
}  // namespace host
