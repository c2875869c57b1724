// The run in progress, and the machine, DOS and session as at its start.
#include "platform/session.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/vga.h"

namespace pc {

Session session;

namespace {

std::string JoinTail(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& word : words) tail += (tail.empty() ? "" : " ") + word;
  return tail;
}

}  // namespace

void ResetRun(const HostOptions& options) {
  PowerOn();
  dos = DosState{};
  dos.commandTail = JoinTail(options.commandTail);
  dos.seed = options.seed;
  session = Session{};
  session.scriptedKeys.assign(options.keys.begin(), options.keys.end());
  session.timeout = options.timeout.value_or(-1);
  SetSpeed(options.speedPercent);
  clock.endRequest = 0;
  clock.paused = false;
  consoleRouting = ConsoleRouting{};  // DOS standard output to the screen
  TakeCrtAttributeFromScreen();
}

}  // namespace pc
