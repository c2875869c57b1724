// The run in progress, and the machine, DOS and session as at its start.
#include "platform/session.h"

#include <utility>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/vga.h"

namespace pc {

Session session;

void ResetRun(const RunSetup& setup) {
  PowerOn();
  dos = DosState{};
  dos.commandTail = setup.commandTail;
  dos.seed = setup.seed;
  dos.folder = setup.dosFolder;
  dos.fallbackFolder = setup.fallbackFolder;
  session = Session{};
  session.scriptedKeys.assign(setup.keys.begin(), setup.keys.end());
  session.scriptedSpeeds.assign(setup.speedChanges.begin(), setup.speedChanges.end());
  session.timeout = setup.timeout.value_or(-1);
  session.showFrom = FirstRetraceFrom(setup.showFrom);
  session.pausedWhenShown = setup.pausedWhenShown;
  SetSpeed(setup.speedPercent);
  clock.endRequest = 0;
  clock.paused = false;
  consoleRouting = ConsoleRouting{};  // DOS standard output to the screen
  TakeCrtAttributeFromScreen();
}

RunSetup SeekSetup(const RunSetup& run, const SeekRequest& seek) {
  RunSetup setup = run;
  setup.showFrom = FirstRetraceFrom(seek.to);
  setup.pausedWhenShown = seek.paused;
  setup.keys.clear();
  for (const std::int64_t key : session.keyLog) {
    if (key < setup.showFrom) setup.keys.push_back(key);
  }
  setup.speedChanges.clear();
  for (const SpeedChange& change : session.speedLog) {
    if (change.time < setup.showFrom) setup.speedChanges.push_back(change);
  }
  return setup;
}

void RestartRun(const RunSetup& setup) {
  Display* display = session.display;
  std::vector<Observer*> observers = session.observers;
  observers.insert(observers.end(), session.waitingObservers.begin(),
                   session.waitingObservers.end());
  const char* seekRefusal = session.seekRefusal;
  const bool checksumsAtKeys = session.checksumsAtKeys;
  CloseFiles();
  ResetRun(setup);
  session.checksumsAtKeys = checksumsAtKeys;
  session.display = display;
  session.observers = std::move(observers);
  session.seekRefusal = seekRefusal;
}

}  // namespace pc
