// The run in progress, and the machine, DOS and session as at its start.
#include "platform/session.h"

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
  session.keyLog = setup.keys;
  session.speedLog = setup.speedChanges;
  session.timeout = setup.timeout.value_or(-1);
  session.showFrom = FirstRetraceFrom(setup.showFrom);
  SetSpeed(setup.speedPercent);
  clock.endRequest = 0;
  clock.paused = false;
  consoleRouting = ConsoleRouting{};  // DOS standard output to the screen
  TakeCrtAttributeFromScreen();
}

std::optional<std::uint32_t> LastKeyChecksum() {
  const std::size_t keys = session.keyLog.size();
  if (keys == 0 || session.keyChecksums.size() < keys) return std::nullopt;
  return session.keyChecksums[keys - 1];
}

}  // namespace pc
