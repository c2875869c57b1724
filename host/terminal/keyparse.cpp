#include "host/terminal/keyparse.h"

#include <optional>

#include "host/shared/keymap.h"
#include "platform/display.h"
#include "platform/fonts.h"

namespace host {

namespace {

constexpr char kEscape = '\x1b';
constexpr char kDelete = '\x7f';  // what the Backspace key sends
constexpr int kPauseCode = 57362;
// Longer escape sequences are nothing a key sends: dropped.
constexpr std::size_t kLongestSequence = 32;

// How much of the input one key took, and its keystroke if it is one the
// PC knows. `used` 0: the input ends inside the key.
struct Parsed {
  std::size_t used = 0;
  std::optional<std::uint16_t> key;
};

// The final letter of ESC [ ... or ESC O ... (xterm, VT220, rxvt).
std::optional<Key> LetterKey(char letter) {
  switch (letter) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'C':
      return Key::kRight;
    case 'D':
      return Key::kLeft;
    case 'H':
      return Key::kHome;
    case 'F':
      return Key::kEnd;
    case 'P':
      return Key::kF1;
    case 'Q':
      return Key::kF2;
    case 'R':
      return Key::kF3;
    case 'S':
      return Key::kF4;
    case 'M':
      return Key::kEnter;  // keypad Enter in application mode
    case 'Z':
      return Key::kTab;  // Shift+Tab
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ (VT220 numbering, shared by xterm, the Linux console and rxvt).
std::optional<Key> NumberKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key::kHome;
    case 2:
      return Key::kInsert;
    case 3:
      return Key::kDelete;
    case 4:
    case 8:
      return Key::kEnd;
    case 5:
      return Key::kPageUp;
    case 6:
      return Key::kPageDown;
    case 11:
      return Key::kF1;
    case 12:
      return Key::kF2;
    case 13:
      return Key::kF3;
    case 14:
      return Key::kF4;
    case 15:
      return Key::kF5;
    case 17:
      return Key::kF6;
    case 18:
      return Key::kF7;
    case 19:
      return Key::kF8;
    case 20:
      return Key::kF9;
    case 21:
      return Key::kF10;
    case 23:
      return Key::kF11;
    case 24:
      return Key::kF12;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint16_t> Keystroke(std::optional<Key> key) {
  if (!key) return std::nullopt;
  return KeystrokeForKey(*key);
}

// Ctrl with a key: the machine's own keys (Ctrl+F11 and Ctrl+F12 its
// speed, Ctrl+Left, Ctrl+Right and Ctrl+Home its seeks), as in the window;
// with any other key, Ctrl is dropped.
std::optional<std::uint16_t> CtrlKeystroke(std::optional<Key> key) {
  if (!key) return std::nullopt;
  if (const std::optional<std::uint16_t> machineKey = MachineKeyWithCtrl(*key)) return machineKey;
  return Keystroke(key);
}

// Whether the modifier parameter of "1;5" (1 + Shift 1, Alt 2, Ctrl 4) has Ctrl.
bool HasCtrl(std::string_view parameters) {
  const std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return false;
  int modifier = 0;
  for (std::size_t i = semicolon + 1;
       i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9' && modifier < 1000;
       ++i) {
    modifier = modifier * 10 + (parameters[i] - '0');
  }
  return modifier >= 2 && ((modifier - 1) & 4) != 0;
}

// ESC [ parameters intermediates final. Of the modifiers (ESC [ 1 ; 5 A),
// Ctrl makes the machine's own keys; otherwise they are dropped: the plain
// key is sent. Private sequences (ESC [ < ..., mouse reports) are no keys.
Parsed ControlSequence(std::string_view s) {
  if (s.size() < 3) return {};
  if (s[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (s.size() < 4) return {};
    if (s[3] >= 'A' && s[3] <= 'E')
      return {4, KeystrokeForKey(static_cast<Key>(static_cast<int>(Key::kF1) + s[3] - 'A'))};
    return {3, std::nullopt};
  }
  std::size_t end = 2;
  while (end < s.size() && s[end] >= 0x20 && s[end] <= 0x3F) ++end;
  if (end == s.size()) return {s.size() >= kLongestSequence ? s.size() : 0, std::nullopt};
  const char last = s[end];
  if (last < 0x40 || last > 0x7E) return {end, std::nullopt};  // broken off: drop what came
  const Parsed dropped{end + 1, std::nullopt};
  if (s[2] >= 0x3C && s[2] <= 0x3F) return dropped;
  const bool ctrl = HasCtrl(s.substr(2, end - 2));
  if (last != '~' && last != 'u' && last != '^')
    return {end + 1, ctrl ? CtrlKeystroke(LetterKey(last)) : Keystroke(LetterKey(last))};
  int number = 0;
  for (std::size_t i = 2; i < end && s[i] >= '0' && s[i] <= '9' && number < 100000; ++i) {
    number = number * 10 + (s[i] - '0');
  }
  // ESC [ 57362 u: Pause, from terminals that report every key (the kitty
  // keyboard protocol); the machine acts on it itself.
  if (last == 'u')
    return {end + 1, number == kPauseCode ? std::optional(pc::kPauseKey) : std::nullopt};
  // rxvt ends a key with Ctrl held in ^ rather than ~ (ESC [ 7 ^: Ctrl+Home).
  if (ctrl || last == '^') return {end + 1, CtrlKeystroke(NumberKey(number))};
  return {end + 1, Keystroke(NumberKey(number))};
}

// A key that starts with ESC: a control sequence, ESC O x, or Escape itself
// (followed by whatever comes next, say an Alt+letter's letter).
Parsed EscapeKey(std::string_view s) {
  if (s.size() < 2) return {};
  if (s[1] == '[') return ControlSequence(s);
  if (s[1] == 'O') {
    if (s.size() < 3) return {};
    // rxvt's Ctrl+arrows: ESC O a..d.
    if (s[2] >= 'a' && s[2] <= 'd') return {3, CtrlKeystroke(LetterKey(s[2] - 'a' + 'A'))};
    return {3, Keystroke(LetterKey(s[2]))};
  }
  return {1, KeystrokeForKey(Key::kEscape)};
}

// A character beyond ASCII, in UTF-8: the PC's code for it when code page
// 437 has it (as a keyboard's Alt+number typed it), else nothing.
Parsed Utf8Key(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1) return {1, std::nullopt};  // a stray continuation byte
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == s.size()) return {};
    const auto next = static_cast<unsigned char>(s[i]);
    if ((next & 0xC0) != 0x80) return {i, std::nullopt};
    c = (c << 6) | (next & 0x3F);
  }
  for (int code = 0x80; code < 0x100; ++code) {
    if (pc::kCp437ToUnicode[code] == c) return {length, static_cast<std::uint16_t>(code)};
  }
  return {length, std::nullopt};
}

}  // namespace

void KeyParser::Feed(std::string_view bytes, std::vector<std::uint16_t>& keys) {
  pending_.append(bytes);
  const std::string_view input = pending_;
  std::size_t at = 0;
  while (at < input.size()) {
    const std::string_view rest = input.substr(at);
    Parsed parsed;
    if (rest[0] == kEscape) {
      parsed = EscapeKey(rest);
    } else if (rest[0] == kDelete) {
      parsed = {1, KeystrokeForKey(Key::kBackspace)};
    } else if (rest[0] == kPauseCharacter) {
      parsed = {1, pc::kPauseKey};
    } else if (static_cast<unsigned char>(rest[0]) >= 0x80) {
      parsed = Utf8Key(rest);
    } else {
      parsed = {1, KeystrokeForCharacter(static_cast<std::uint8_t>(rest[0]))};
    }
    if (parsed.used == 0) break;
    if (parsed.key) keys.push_back(*parsed.key);
    at += parsed.used;
  }
  pending_.erase(0, at);
}

void KeyParser::Flush(std::vector<std::uint16_t>& keys) {
  if (pending_.size() == 1 && pending_[0] == kEscape) keys.push_back(KeystrokeForKey(Key::kEscape));
  pending_.clear();
}

}  // namespace host
