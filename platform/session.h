// The run in progress: what the start-up built around the machine (the
// display, the observers, the time-out) and what the clock's events act
// on. A run is its setup and its events: the keystrokes and speed changes
// at emulated instants. The session holds the run's events, those that
// have happened and, after a seek back, those still to come again, with
// how many of them have happened; the person's keys join them as they
// are typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace pc {

// The machine takes another speed (a speed key) at an emulated instant.
struct SpeedChange {
  std::int64_t time;  // emulated ns
  int speedPercent;
};

struct Session {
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
  // it where it became another run): a checksum costs more than a key.
  // Known for the keys that have entered, in this pass or an earlier one.
  bool checksumsAtKeys = false;
  std::vector<std::uint32_t> keyChecksums;
  std::vector<SpeedChange> speedLog;  // each speed change, as keyLog does for keys
  std::size_t speedsMade = 0;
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

// What the core takes of a run's host options.
struct RunSetup {
  std::string commandTail;              // the DOS command tail
  std::optional<std::uint32_t> seed;    // else from the time of day
  std::vector<std::int64_t> keys;       // scripted keystrokes, emulated ns, ascending
  std::optional<std::int64_t> timeout;  // emulated ns
  int speedPercent = 100;
  std::string dosFolder = ".";            // the folder DOS sees as its current one
  std::string fallbackFolder;             // where DOS finds a file that folder lacks
  std::vector<SpeedChange> speedChanges;  // scripted, ascending
  std::int64_t showFrom = 0;              // the run before this time is made unseen
};

// Puts the machine, DOS and the session as at program start for a run
// made of `setup` (no display or observers yet).
void ResetRun(const RunSetup& setup);

// The machine's checksum just after the run's last key entered, once it
// has (in this pass or before a seek back); none while the run has not
// come to it, or has no key.
std::optional<std::uint32_t> LastKeyChecksum();

}  // namespace pc
