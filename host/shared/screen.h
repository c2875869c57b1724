// What every display and recording shares of the screen: which part of
// the picture changed since it was last looked at, and characters as UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace host {

// A rectangle of the picture (pc::Render's pixels): columns left..right-1,
// rows top..bottom-1.
struct Damage {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  // Grows to cover `other` as well.
  void Add(const Damage& other);
  bool operator==(const Damage&) const = default;
};

// Tells which part of the picture changed between two looks at the
// machine: everything at the first look, after a mode switch or a colour
// register change; otherwise the rows and columns of the frame buffer, or
// the text cells (and the cursor's cells), that differ.
class ChangeTracker {
 public:
  // The part of the picture that differs from the last look; remembers the
  // screen as it is now. `cursor`: the text cursor is drawn this time.
  Damage Look(const pc::Machine& machine, bool cursor);

  // The next look reports the whole picture (the display lost its own).
  void Forget() { known_ = false; }

 private:
  Damage LookAtFrame(const pc::Machine& machine);
  Damage LookAtText(const pc::Machine& machine, bool cursor);

  bool known_ = false;
  std::uint8_t mode_ = 0;
  std::array<std::uint8_t, pc::kFrameSize> frame_{};
  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint8_t, pc::kTextSize> text_{};
  bool cursor_ = false;
  std::uint8_t cursorColumn_ = 0;
  std::uint8_t cursorRow_ = 0;
};

// Appends code point `c` as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace host
