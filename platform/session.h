// The run in progress: what the start-up built around the machine (the
// display, the observers, the scripted keystrokes, the time-out) and what
// the clock's events act on.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace pc {

struct Session {
  pc::Display* display = nullptr;
  std::vector<pc::Observer*> observers;
  std::deque<std::int64_t> scriptedKeys;  // arrival times, ascending
  std::int64_t timeout = -1;              // emulated ns, or -1
  std::int64_t wallStart = 0;             // host steady clock when time was 0, ns
  std::vector<std::int64_t> keyLog;       // when each keystroke entered the buffer, ns
};
extern Session session;

// The run ends early: the time-out passed (status 124) or the person asked.
struct EndOfRun {
  int status;
};

// The program ended through Halt (status = exit code) or RunError.
struct ProgramExit {
  int status;
};

// What the core takes of a run's host options.
struct RunSetup {
  std::string commandTail;              // the DOS command tail
  std::optional<std::uint32_t> seed;    // else from the time of day
  std::vector<std::int64_t> keys;       // scripted keystrokes, emulated ns, ascending
  std::optional<std::int64_t> timeout;  // emulated ns
  int speedPercent = 100;
  std::string dosFolder = ".";  // the folder DOS sees as its current one
  std::string fallbackFolder;   // where DOS finds a file that folder lacks
};

// Puts the machine, DOS and the session as at program start for a run
// made of `setup` (no display or observers yet).
void ResetRun(const RunSetup& setup);

}  // namespace pc
