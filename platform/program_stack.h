// The program runs on a stack of its own, beside the host's. The run can
// then leave the program at a refresh and come back to it, or put back a
// copy of where it stood earlier and go on from there: a saved point of
// the run (platform/rewind.h) holds that copy. Natively the program is a
// ucontext; in the page an emscripten fiber, whose frames ASYNCIFY keeps
// in memory while it is switched out.
#pragma once

#include <vector>

#include "platform/pages.h"

namespace pc {

// Makes `entry` the program, to start on its own stack at the next
// SwitchToProgram; `entry` never returns.
void PrepareProgram(void (*entry)());

// The host goes on with the program; returns when the program switches
// back.
void SwitchToProgram();

// The program lets the host go on; returns when the host switches to it
// again (or to a copy of it put back).
void SwitchToHost();

// Where the switched-out program stands: its context and the part of its
// stack in use (in the page also its unwound frames). Written back with
// the same bytes between BeforePositionPutBack and AfterPositionPutBack,
// the program goes on from there at the next SwitchToProgram.
std::vector<MemoryRegion> ProgramPosition();
void BeforePositionPutBack();
void AfterPositionPutBack();

// Sleeps `ms` milliseconds of host time with the program switched out,
// from the program's stack. The page's display gives the browser its turn
// so: a fiber cannot sleep itself, the host's stack can.
void SleepOutsideProgram(unsigned ms);

}  // namespace pc
