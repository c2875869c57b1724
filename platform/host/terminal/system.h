// What the terminal display needs of the host system: the terminal's size,
// writes that survive signals, and the signals that end the run or resize
// the terminal, caught as flags for the next refresh.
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
void WriteOut(std::string_view bytes, bool frame = false);

// Catches SIGINT, SIGTERM and SIGHUP (ending the run) and SIGWINCH until
// ReleaseSignals puts the previous handlers back.
void TakeSignals();
void ReleaseSignals();

// The signal that asked to end the run, 0 when none came.
int PendingEndSignal();

// True once after each resize of the terminal.
bool TakeResize();

}  // namespace host
