// The run in progress, and the machine, DOS and session as at its start.
#include "platform/session.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/vga.h"

namespace pc {

// Rebuilds the global machine, DOS, session and clock state for a run, then answers what that run
// has come to by cutting the session's event logs at their reached counts.
Session session;

void ResetRun(const Run& run, const std::string& dosFolder, const std::string& fallbackFolder) {
  PowerOn();
  dos = DosState{};
  dos.commandTail = run.commandTail;
  dos.seed = run.seed;
  dos.folder = dosFolder;
  dos.fallbackFolder = fallbackFolder;
  session = Session{};
  session.run = run;
  // The whole script is logged at once while the counts stay 0, so KeysSoFar is empty until keys
  // are reached.
  session.keyLog = run.keys;
  session.speedLog = run.speedChanges;
  session.timeout = run.timeout.value_or(-1);
  session.showFrom = FirstRetraceFrom(run.start.value_or(0));
  SetSpeed(run.speedPercent);
  clock.endRequest = 0;
  clock.paused = false;
  clock.seekTo.reset();
  consoleRouting = ConsoleRouting{};  // DOS standard output to the screen
  TakeCrtAttributeFromScreen();
}

std::vector<std::int64_t> KeysSoFar() {
  const auto& log = session.keyLog;
  // Cut at keysReached, not keysEntered, so keys passed before a seek back still count.
  return {log.begin(), log.begin() + static_cast<std::ptrdiff_t>(session.keysReached)};
}

std::vector<SpeedChange> SpeedChangesSoFar() {
  const auto& log = session.speedLog;
  return {log.begin(), log.begin() + static_cast<std::ptrdiff_t>(session.speedsReached)};
}

std::optional<std::uint32_t> LastKeyChecksum() {
  const std::size_t keys = session.keysReached;
  // With two keys reached but one checksum known, the answer is none, not the earlier key's.
  if (keys == 0 || session.keyChecksums.size() < keys) return std::nullopt;
  return session.keyChecksums[keys - 1];
}

}  // namespace pc
