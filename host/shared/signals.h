// The signals of a run, for every display: those that end, stop, continue
// or resize it. The terminal is given back as it was on each (tty.h).
#pragma once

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

}  // namespace host
