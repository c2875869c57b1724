// The run in progress: what the start-up built around the machine (the
// display, the observers, the scripted keystrokes, the time-out) and what
// the clock's events act on. A run (platform/run.h) is its setup and its
// events: the keystrokes and speed changes at emulated instants; the
// session logs them as they happen, so that a seek can make the same run
// again up to any instant and the run so far can be named.
#pragma once

#include <cstdint>
#include <deque>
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
  std::deque<std::int64_t> scriptedKeys;        // arrival times, ascending
  std::deque<SpeedChange> scriptedSpeeds;       // ascending
  std::int64_t timeout = -1;                    // emulated ns, or -1
  std::int64_t showFrom = 0;          // a retrace: the run before it is made unseen, at full speed
  bool pausedWhenShown = false;       // the machine stops at showFrom
  const char* seekRefusal = nullptr;  // why the seek keys do nothing in this run, or nullptr
  std::int64_t wallStart = 0;         // host steady clock when time was 0, ns
  std::vector<std::int64_t> keyLog;   // when each keystroke entered the buffer, ns
  // The machine's checksum just after each of them entered, where the run
  // takes them (a recording names its run by the last; a replay tells by
  // it where it became another run): a checksum costs more than a key, so
  // it is taken once for the keys that enter together at one instant.
  bool checksumsAtKeys = false;
  std::vector<std::uint32_t> keyChecksums;
  std::vector<SpeedChange> speedLog;  // each speed change, as keyLog does for keys
};
extern Session session;

// The run ends early: the time-out passed (status 124) or the person asked.
struct EndOfRun {
  int status;
};

// A seek key asks to see the run at emulated time `to`: thrown out of the
// program, to the start-up, which makes the run again up to there.
struct SeekRequest {
  std::int64_t to;
  bool paused;  // the machine was paused: it stays paused there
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

// The same run made again for `seek`: from its start, with the keystrokes
// and speed changes the session logged before the instant it is shown
// from and none after (the keys typed from then on replace them), paused
// there if the machine was. It keeps the display, the observers, the
// refusal of seeks, whether keys are checked and the DOS folders; the
// files the program opened are closed.
void RestartRun(const SeekRequest& seek);

}  // namespace pc
