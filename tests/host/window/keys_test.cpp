// The window's key presses and text input as BIOS keystrokes.
#include "host/window/keys.h"

#include <gtest/gtest.h>

#include "platform/display.h"

namespace host {
namespace {

// The expected BIOS word holds the scan code in its high byte and the character in its low byte:
// Ctrl+C is 0x2E03, scan code 0x2E with control code 3.
struct SdlCase {
  SDL_Keycode key;
  std::uint16_t modifiers;
  // nullopt means the press itself gives no keystroke; a plain c that gave one would arrive twice,
  // since text input brings it too.
  std::optional<std::uint16_t> keystroke;
};

// Rows that differ only in modifiers pin the choice: Ctrl+S pauses, but with Alt added it gives
// nothing.
TEST(KeystrokeForSdlKey, SpecialKeysAndControlLetters) {
  const SdlCase cases[] = {
      {SDLK_ESCAPE, KMOD_NONE, 0x011B},
      {SDLK_RETURN, KMOD_NONE, 0x1C0D},
      {SDLK_KP_ENTER, KMOD_NONE, 0x1C0D},
      {SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
      {SDLK_TAB, KMOD_NONE, 0x0F09},
      {SDLK_LEFT, KMOD_NONE, 0x4B00},
      {SDLK_PAGEDOWN, KMOD_NONE, 0x5100},
      {SDLK_F5, KMOD_LSHIFT, 0x3F00},
      {SDLK_c, KMOD_LCTRL, 0x2E03},
      {SDLK_z, KMOD_RCTRL, 0x2C1A},
      // The machine's own keys: pause, speed and seeking.
      {SDLK_PAUSE, KMOD_NONE, pc::kPauseKey},
      {SDLK_s, KMOD_LCTRL, pc::kPauseKey},
      {SDLK_s, KMOD_LCTRL | KMOD_LALT, std::nullopt},
      {SDLK_F11, KMOD_RCTRL, pc::kSlowerKey},
      {SDLK_F11, KMOD_NONE, 0x8500},
      {SDLK_F12, KMOD_LCTRL, pc::kFasterKey},
      {SDLK_LEFT, KMOD_LCTRL, pc::kSeekBackKey},
      {SDLK_RIGHT, KMOD_RCTRL, pc::kSeekAheadKey},
      {SDLK_HOME, KMOD_LCTRL, pc::kSeekStartKey},
      {SDLK_HOME, KMOD_NONE, 0x4700},
      // Text input brings these, or the PC has no such key.
      {SDLK_c, KMOD_NONE, std::nullopt},
      {SDLK_SPACE, KMOD_NONE, std::nullopt},
      {SDLK_c, KMOD_LCTRL | KMOD_LALT, std::nullopt},
      {SDLK_LSHIFT, KMOD_NONE, std::nullopt},
      {SDLK_PRINTSCREEN, KMOD_NONE, std::nullopt},
  };
  for (const SdlCase& c : cases) {
    EXPECT_EQ(KeystrokeForSdlKey(c.key, c.modifiers), c.keystroke) << c.key;
  }
}

TEST(AppendKeystrokesForText, AsciiInOrderOthersDropped) {
  // Starting with Escape in the list shows that new keystrokes go after those already waiting.
  std::vector<std::uint16_t> keys = {0x011B};
  AppendKeystrokesForText("a1 Z", keys);
  // Both UTF-8 bytes of the letter, C3 and A9, must vanish, leaving x (0x2D78) and y (0x1579).
  AppendKeystrokesForText("x\xC3\xA9y", keys);  // an accented letter between
  EXPECT_EQ(keys,
            (std::vector<std::uint16_t>{0x011B, 0x1E61, 0x0231, 0x3920, 0x2C5A, 0x2D78, 0x1579}));
}

}  // namespace
}  // namespace host
