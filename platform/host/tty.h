// The controlling terminal's modes: raw input while a program runs, always
// restored, even after a signal.
#pragma once

namespace host {

// Puts the terminal on `fd` into raw, non-blocking input; false when `fd`
// is no terminal. Restored by RestoreTerminal (and at process exit).
bool EnterRawMode(int fd);
void RestoreTerminal();

// Reads what has arrived on the raw terminal without waiting; returns the
// count of bytes (0 when none).
int ReadAvailable(char* buffer, int size);

}  // namespace host
