#include "platform/testing.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/session.h"
#include "platform/vga.h"

namespace pc::testing {

void ResetMachine(std::uint32_t seed, const std::string& commandTail) {
  CloseFiles();
  PowerOn();
  dos = DosState{};
  dos.commandTail = commandTail;
  dos.seed = seed;
  Randomize();
  session = Session{};
  consoleRouting = ConsoleRouting{};
  TakeCrtAttributeFromScreen();
  SetSpeed(100);
  StartClock();
}

void SetRandomSource(std::function<std::uint16_t(std::uint16_t)> source) { dos.randomSource = std::move(source); }

void PressKey(std::uint16_t key) { machine.keys.Push(key); }

void PressKeyAt(std::int64_t nanoseconds) {
  auto& keys = session.scriptedKeys;
  keys.insert(std::upper_bound(keys.begin(), keys.end(), nanoseconds), nanoseconds);
  clock.nextEvent = std::min(clock.nextEvent, nanoseconds);
}

}  // namespace pc::testing
