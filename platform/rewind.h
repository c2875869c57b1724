// Seeking as rewinding. The program runs on a stack of its own
// (platform/program_stack.h); as the run goes, it keeps saved points of
// itself every few refreshes: the program's data segment, its stack, the
// machine, DOS, the clock and how many of the run's events have happened.
// A seek puts back the latest point at or before the instant sought (or,
// ahead, goes on from where the run is) and runs on unseen to the instant.
// The run's events after a seek are its own, as before it: the same run
// plays again, until the person types a key or changes the speed, which
// replaces the run's future from there (a new run branches, said once).
//
// The points are spaced so that their memory stays within a budget at any
// length of run: every `spacing` refreshes, and when the points would
// take more, every other one goes and the spacing doubles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace pc {

// How the program's run stopped.
struct ProgramEnd {
  enum class How : std::uint8_t {
    kReturned,  // the entry returned
    kHalted,    // Halt (status: the exit code)
    kRunError,  // a run-time error (error)
    kEnded,     // the run was ended from outside: a time-out, a signal, the person (status)
  };
  How how = How::kReturned;
  int status = 0;
  RunTimeError error{};
};

// The program `entry`, on its own stack at its start, is the run's first
// saved point. Called once the session, the clock and the program's data
// are as at the run's start.
void BeginRun(void (*entry)());

// Goes on with the program until it ends, keeping saved points and making
// the seeks asked on the way. Once it has ended, a seek asked (SeekAsked)
// makes the run go on from the instant sought when PlayRun is called again.
ProgramEnd PlayRun();

// The program's run ends here: Halt, a run-time error, or the run ended
// from outside (a time-out, a signal, the person). In a run the host goes
// on for good and the program's stack is left as it stands, unwound by
// nothing (so no frame of it holds a heap object at a service that may
// end the run, as none does at a refresh). Outside a run (a test calling
// a program's code directly) the end is thrown instead: ProgramExit,
// RunTimeError or EndOfRun.
[[noreturn]] void EndProgram(const ProgramEnd& end);

// True when a seek has been asked and not made yet.
bool SeekAsked();

// At the start of every refresh, from the clock: a saved point when one is
// due here.
void KeepPoint();

// At the end of a shown refresh, from the clock: the seek asked during it,
// if any, is made.
void MakeAskedSeek();

// Before a key typed or a speed change made by the person is taken into
// the run: the first after a seek, when the run has a future beyond now,
// replaces that future. The run's later events and saved points go, and
// the observers and the display learn of it (RunBranched; a display says
// "a new run from 12.4 s").
void BeforeTypedEvent();

// What the saved points hold now: for the benchmarks and tests.
struct RewindFigures {
  std::size_t points = 0;
  std::size_t bytes = 0;       // the memory that seeking keeps
  std::int64_t spacing = 0;    // refreshes between points
  std::int64_t restored = -1;  // the refresh of the point put back last, -1: none yet
};
RewindFigures CurrentRewindFigures();

}  // namespace pc
