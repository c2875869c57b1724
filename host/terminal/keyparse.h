// Bytes typed into a raw terminal as BIOS keystrokes: characters, control
// characters and the escape sequences that terminals send for arrows,
// function keys and the editing keys; and the keys the machine acts on
// itself, as the window has them (Ctrl+F11, Ctrl+F12, the Ctrl+arrow
// seeks, Pause where the terminal reports it), with Ctrl+S for Pause.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class KeyParser {
 public:
  // Appends the keystrokes of `bytes`, in order, to `keys`. A sequence cut
  // short by the end of `bytes` waits for the rest in the next call.
  // (Ctrl-C, Ctrl-\ and Ctrl-Z never arrive: the terminal turns them into
  // signals.)
  void Feed(std::string_view bytes, std::vector<std::uint16_t>& keys);

  // Nothing more came: a waiting lone escape is the Escape key, a cut
  // sequence is dropped.
  void Flush(std::vector<std::uint16_t>& keys);

  bool Pending() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace host
