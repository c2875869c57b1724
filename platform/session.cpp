// The run in progress, and the machine, DOS and session as at its start.
#include "platform/session.h"

#include <unistd.h>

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
  for (double key : options.keys) session.scriptedKeys.push_back(Nanoseconds(key));
  session.timeout = options.timeout ? Nanoseconds(*options.timeout) : -1;
  SetSpeed(options.speedPercent);
  consoleRouting = ConsoleRouting{};
  const bool toHost = options.console == ConsoleChoice::kStdout ||
                      (options.console == ConsoleChoice::kAuto && !isatty(STDOUT_FILENO));
  consoleRouting.dosStdout = toHost ? stdout : nullptr;
  TakeCrtAttributeFromScreen();
}

}  // namespace pc
