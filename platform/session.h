// The run in progress: what the start-up built around the machine (the
// display, the observers, the time-out) and what the clock's events act
// on. A run (platform/run.h) is its setup and its events: the keystrokes
// and speed changes at emulated instants. The session holds the run's
// events, those that have happened and, after a seek back, those still to
// come again, with how many of them have happened; the person's keys join
// them as they are typed, so that the run so far can be named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/run.h"

namespace pc {

struct Session {
  Run run;  // as it was started (a seek keeps it)
  pc::Display* display = nullptr;
  std::vector<pc::Observer*> observers;         // they see only the shown refreshes
  std::vector<pc::Observer*> waitingObservers;  // the observers, while the run is unseen
  std::int64_t timeout = -1;                    // emulated ns, or -1
  std::int64_t showFrom = 0;          // a retrace: the run before it is made unseen, at full speed
  bool pausedWhenShown = false;       // the machine stops at showFrom
  const char* seekRefusal = nullptr;  // why the seek keys do nothing in this run, or nullptr
  std::int64_t wallStart = 0;         // host steady clock when time was 0, ns
  // The run's keystrokes: when each enters the buffer (ns, ascending),
  // scripted or typed; the first keysEntered of them have entered.
  std::vector<std::int64_t> keyLog;
  std::size_t keysEntered = 0;
  // The machine's checksum just after each of them entered, where the run
  // takes them (a recording names its run by the last; a replay tells by
  // it where it became another run): a checksum costs more than a key, so
  // it is taken once for the keys that enter together at one instant.
  // Known for the keys that have entered, in this pass or an earlier one.
  bool checksumsAtKeys = false;
  std::vector<std::uint32_t> keyChecksums;
  std::vector<SpeedChange> speedLog;  // each speed change, as keyLog does for keys
  std::size_t speedsMade = 0;
  // How many of them the run has come to, in this pass or before a seek
  // back: the run so far (those scripted for later are not yet of it).
  std::size_t keysReached = 0;
  std::size_t speedsReached = 0;
  std::uint32_t modeSwitches = 0;  // video mode switches so far in the run
  // A seek has been made and the person has typed nothing since: the
  // first key or speed change typed replaces the run's future.
  bool sought = false;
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

// Puts the machine, DOS and the session as at the start of `run` (no
// display or observers yet), DOS seeing `dosFolder` as its current folder
// and finding there what it lacks in `fallbackFolder` ("" for none).
void ResetRun(const Run& run, const std::string& dosFolder = ".",
              const std::string& fallbackFolder = "");

// The run so far: the keys and speed changes it has come to, in this pass
// or before a seek back.
std::vector<std::int64_t> KeysSoFar();
std::vector<SpeedChange> SpeedChangesSoFar();

// The machine's checksum just after the last key of the run so far
// entered; none when the run has no key yet, or does not check its keys.
std::optional<std::uint32_t> LastKeyChecksum();

}  // namespace pc
