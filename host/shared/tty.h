// The controlling terminal, for every display: raw input while a program
// runs, and the screen mode a display puts the terminal in. The terminal is
// always given back as it was: at the end of the run, at exit, on a crash
// and while the run is stopped (signals.h).
#pragma once

#include <string_view>

namespace host {

// Puts the terminal on `fd` into raw, non-blocking input (the terminal
// still turns Ctrl-C, Ctrl-\ and Ctrl-Z into signals); false when `fd` is
// no terminal.
bool EnterRawMode(int fd);

// Writes `enter` to the terminal now, and `leave` whenever the terminal is
// given back (alternate screen, cursor, line wrap).
void EnterScreen(std::string_view enter, std::string_view leave);

// Gives the terminal back: the screen mode left, raw input off.
void RestoreTerminal();

// Gives the terminal back for a while (a stop, a crash) and takes it again
// after a stop; async-signal-safe, for the signal handlers.
void LeaveTerminal();
void ReenterTerminal();

// Reads what has arrived on the raw terminal without waiting; returns the
// count of bytes (0 when none).
int ReadAvailable(char* buffer, int size);

}  // namespace host
