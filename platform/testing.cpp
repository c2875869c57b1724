#include "platform/testing.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/session.h"

namespace pc::testing {

void ResetMachine(std::uint32_t seed, const std::string& commandTail) {
  CloseFiles();
  RunSetup setup;
  setup.seed = seed;
  setup.commandTail = commandTail;
  ResetRun(setup);
  Randomize();
  StartClock();
}

void SetRandomSource(std::function<std::uint16_t(std::uint16_t)> source) {
  dos.randomSource = std::move(source);
}

void PressKey(std::uint16_t key) { EnterKey(key); }

void PressKeyAt(std::int64_t nanoseconds) {
  auto& keys = session.scriptedKeys;
  keys.insert(std::upper_bound(keys.begin(), keys.end(), nanoseconds), nanoseconds);
  clock.nextEvent = std::min(clock.nextEvent, nanoseconds);
}

}  // namespace pc::testing
