// Window key presses as BIOS keystrokes.
#include "host/window/keys.h"

#include <array>

#include "host/shared/keymap.h"
#include "platform/display.h"

namespace host {
namespace {

// Ties an SDL keycode to the Key that KeystrokeForKey and MachineKeyWithCtrl take.
struct SdlKey {
  SDL_Keycode sdl;
  Key key;
};

// The size must equal the number of rows: an element left without one would hold keycode 0, which
// is SDLK_UNKNOWN, and so match keys that SDL cannot name.
constexpr std::array<SdlKey, 27> kSpecialKeys = {{
    {SDLK_ESCAPE, Key::kEscape},
    {SDLK_RETURN, Key::kEnter},
    {SDLK_KP_ENTER, Key::kEnter},
    {SDLK_BACKSPACE, Key::kBackspace},
    {SDLK_TAB, Key::kTab},
    {SDLK_UP, Key::kUp},
    {SDLK_DOWN, Key::kDown},
    {SDLK_LEFT, Key::kLeft},
    {SDLK_RIGHT, Key::kRight},
    {SDLK_HOME, Key::kHome},
    {SDLK_END, Key::kEnd},
    {SDLK_PAGEUP, Key::kPageUp},
    {SDLK_PAGEDOWN, Key::kPageDown},
    {SDLK_INSERT, Key::kInsert},
    {SDLK_DELETE, Key::kDelete},
    {SDLK_F1, Key::kF1},
    {SDLK_F2, Key::kF2},
    {SDLK_F3, Key::kF3},
    {SDLK_F4, Key::kF4},
    {SDLK_F5, Key::kF5},
    {SDLK_F6, Key::kF6},
    {SDLK_F7, Key::kF7},
    {SDLK_F8, Key::kF8},
    {SDLK_F9, Key::kF9},
    {SDLK_F10, Key::kF10},
    {SDLK_F11, Key::kF11},
    {SDLK_F12, Key::kF12},
}};

}  // namespace

std::optional<std::uint16_t> KeystrokeForSdlKey(SDL_Keycode key, std::uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  if (key == SDLK_PAUSE) return pc::kPauseKey;
  for (const SdlKey& special : kSpecialKeys) {
    if (special.sdl != key) continue;
    if (ctrl) {
      // Ctrl with a key that has no machine key falls through to the keystroke of the key alone.
      if (const std::optional<std::uint16_t> machineKey = MachineKeyWithCtrl(special.key))
        return machineKey;
    }
    return KeystrokeForKey(special.key);
  }
  // SDL sends no text for control characters: Ctrl+A..Z become 01h..1Ah
  // here, but for Ctrl+S, which pauses as in a terminal.
  const bool ctrlOnly = ctrl && (modifiers & KMOD_ALT) == 0;
  // SDL's letter keycodes are the lower-case ASCII codes whatever Shift is, so the range test and
  // the subtraction hold: Ctrl+C is 63h - 61h + 1 = 03h. With Alt held as well, a letter gives
  // nullopt.
  if (ctrlOnly && key >= SDLK_a && key <= SDLK_z) {
    const auto character = static_cast<std::uint8_t>(key - SDLK_a + 1);
    if (character == kPauseCharacter) return pc::kPauseKey;
    return KeystrokeForCharacter(character);
  }
  return std::nullopt;
}

bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

void AppendKeystrokesForText(const char* text, std::vector<std::uint16_t>& keys) {
  for (const char* c = text; *c != '\0'; ++c) {
    // Where char is signed, a byte such as C3h is negative and would slip past the test below; the
    // cast makes it 195.
    const auto byte = static_cast<std::uint8_t>(*c);
    // Bytes of a multi-byte character are 80h and above: none is ASCII.
    if (byte >= 0x80) continue;
    // A character for which the keymap has no keystroke is dropped, and the rest of the text still
    // goes through.
    if (const auto keystroke = KeystrokeForCharacter(byte)) keys.push_back(*keystroke);
  }
}

}  // namespace host
