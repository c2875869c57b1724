// The terminal display's stream: the terminal's size, and writes that
// survive signals.
#pragma once

#include <string_view>

namespace host {

struct TerminalSize {
  int columns = 80;
  int rows = 24;
  int width = 0;  // in pixels, 0 when unknown
  int height = 0;
};

// The size of the terminal on `fd` (80 x 24 cells when it does not say).
TerminalSize QueryTerminalSize(int fd);

// Writes all of `bytes` to standard output. A frame (`frame` true) is given
// up when a signal that ends the run interrupts it; once the output has
// failed (the terminal hung up), nothing more is written.
void WriteToTerminal(std::string_view bytes, bool frame = false);

}  // namespace host
