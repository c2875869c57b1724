// The run in progress, and the machine, DOS and session as at its start.
#include "platform/session.h"

#include <utility>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/vga.h"

namespace pc {

Session session;

namespace {

// The machine, DOS and the session as at the start of a run of `run` with
// the events of `events`, made unseen up to `showFrom`.
void StartRun(const Run& run, const Run& events, const std::string& dosFolder,
              const std::string& fallbackFolder, std::int64_t showFrom, bool paused) {
  PowerOn();
  dos = DosState{};
  dos.commandTail = run.commandTail;
  dos.seed = run.seed;
  dos.folder = dosFolder;
  dos.fallbackFolder = fallbackFolder;
  session = Session{};
  session.run = run;
  session.scriptedKeys.assign(events.keys.begin(), events.keys.end());
  session.scriptedSpeeds.assign(events.speedChanges.begin(), events.speedChanges.end());
  session.timeout = run.timeout.value_or(-1);
  session.showFrom = FirstRetraceFrom(showFrom);
  session.pausedWhenShown = paused;
  SetSpeed(run.speedPercent);
  clock.endRequest = 0;
  clock.paused = false;
  consoleRouting = ConsoleRouting{};  // DOS standard output to the screen
  TakeCrtAttributeFromScreen();
}

}  // namespace

void ResetRun(const Run& run, const std::string& dosFolder, const std::string& fallbackFolder) {
  StartRun(run, run, dosFolder, fallbackFolder, run.start.value_or(0), false);
}

void RestartRun(const SeekRequest& seek) {
  Display* display = session.display;
  std::vector<Observer*> observers = session.observers;
  observers.insert(observers.end(), session.waitingObservers.begin(),
                   session.waitingObservers.end());
  const char* seekRefusal = session.seekRefusal;
  const bool checksumsAtKeys = session.checksumsAtKeys;
  const std::int64_t showFrom = FirstRetraceFrom(seek.to);
  Run events;
  for (const std::int64_t key : session.keyLog) {
    if (key < showFrom) events.keys.push_back(key);
  }
  for (const SpeedChange& change : session.speedLog) {
    if (change.time < showFrom) events.speedChanges.push_back(change);
  }
  const Run run = session.run;
  const std::string dosFolder = dos.folder;
  const std::string fallbackFolder = dos.fallbackFolder;
  CloseFiles();
  StartRun(run, events, dosFolder, fallbackFolder, showFrom, seek.paused);
  session.checksumsAtKeys = checksumsAtKeys;
  session.display = display;
  session.observers = std::move(observers);
  session.seekRefusal = seekRefusal;
}

}  // namespace pc
