// The controlling terminal and the signals of a run, for every display: raw
// input while a program runs, the screen mode a display puts the terminal
// in, and the signals that end, stop or resize the run. The terminal is
// always given back as it was: at the end of the run, at exit, on a crash,
// and while the run is stopped.
#pragma once

#include <string_view>

namespace host {

// For the rest of the run (until ReleaseSignals): every catchable signal
// whose default ends the process asks the run to end at the next refresh
// with status 128 + N, and a second such signal ends it at once; SIGTSTP
// stops the run with the terminal given back, and SIGCONT takes the
// terminal again and asks for a redraw; SIGWINCH asks for a redraw; a crash
// gives the terminal back and goes on as it would have.
void CatchSignals();
void ReleaseSignals();

// The signal that asked the run to end, 0 when none came.
int PendingEndSignal();

// Once the run has finished, ends the process by the signal that asked
// it to end, if one came: by the signal's default action, so that the
// shell sees a death by that signal (and stops a loop it runs) rather
// than an exit. For the process's main path only, never a run inside a
// test.
void EndByPendingSignal();

// True once after each resize of the terminal and each continue.
bool TakeRedraw();

// Puts the terminal on `fd` into raw, non-blocking input (the terminal
// still turns Ctrl-C, Ctrl-\ and Ctrl-Z into signals); false when `fd` is
// no terminal.
bool EnterRawMode(int fd);

// Writes `enter` to the terminal now, and `leave` whenever the terminal is
// given back (alternate screen, cursor, line wrap).
void EnterScreen(std::string_view enter, std::string_view leave);

// Gives the terminal back: the screen mode left, raw input off.
void RestoreTerminal();

// Reads what has arrived on the raw terminal without waiting; returns the
// count of bytes (0 when none).
int ReadAvailable(char* buffer, int size);

}  // namespace host
