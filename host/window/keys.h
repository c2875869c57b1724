// Window key presses as BIOS keystrokes. Characters arrive as SDL text
// input (so the host's layout and shift state decide them); the keys
// without a character of their own, and Ctrl with a letter, arrive as key
// presses.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// The keystroke of a key press, or nullopt when the key types text (its
// keystroke comes from the text input) or has no counterpart on the PC.
// Pause, Ctrl+F11 and Ctrl+F12 give the machine's own keys (pc::kPauseKey,
// kSlowerKey, kFasterKey).
std::optional<std::uint16_t> KeystrokeForSdlKey(SDL_Keycode key, std::uint16_t modifiers);

// True for the keys that only change others (Shift, Ctrl, Alt, the logo
// keys, the locks).
bool IsModifierKey(SDL_Keycode key);

// The keystrokes of typed text (UTF-8); characters beyond ASCII have none.
void AppendKeystrokesForText(const char* text, std::vector<std::uint16_t>& keys);

}  // namespace host
