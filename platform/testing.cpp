#include "platform/testing.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/session.h"

namespace pc::testing {

void ResetMachine(std::uint32_t seed, const std::string& commandTail) {
  CloseFiles();
  Run run;
  run.seed = seed;
  run.commandTail = commandTail;
  ResetRun(run);
  Randomize();
  StartClock();
}

void SetRandomSource(std::function<std::uint16_t(std::uint16_t)> source) {
  dos.randomSource = std::move(source);
}

void PressKey(std::uint16_t key) { EnterKey(key); }

void PressKeyAt(std::int64_t nanoseconds) {
  auto& keys = session.keyLog;
  const auto future = keys.begin() + static_cast<std::ptrdiff_t>(session.keysEntered);
  keys.insert(std::upper_bound(future, keys.end(), nanoseconds), nanoseconds);
  clock.nextEvent = std::min(clock.nextEvent, nanoseconds);
}

void MoveClockTo(std::int64_t time) {
  // A period is a little over 14268123 ns: this guess lies at or below the
  // count of retraces begun by `time`.
  constexpr std::int64_t kLongerPeriod = kRefreshNumerator / kRefreshDenominator + 1;
  std::int64_t refreshes = std::max(machine.refreshes, time / kLongerPeriod);
  while (RetraceStart(refreshes + 1) <= time) ++refreshes;
  session.wallStart -= time - machine.time;  // a display's pace idled as long
  machine.time = time;
  machine.refreshes = refreshes;
  clock.nextEvent = time;
}

}  // namespace pc::testing
