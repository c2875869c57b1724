// The BIOS keystroke buffer, the BIOS's handling of typed keys, and the two
// keyboard services.
#include <algorithm>

#include "platform/checksum.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/rewind.h"
#include "platform/session.h"

namespace pc {

bool KeyBuffer::Push(std::uint16_t key) {
  const auto next = static_cast<std::uint8_t>((tail + 1) % kSlots);
  if (next == head) return false;  // the PC beeps and drops it
  slots[tail] = key;
  tail = next;
  return true;
}

std::uint16_t KeyBuffer::Pop() {
  const std::uint16_t key = slots[head];
  head = static_cast<std::uint8_t>((head + 1) % kSlots);
  return key;
}

void EnterRunKey(std::uint16_t key) {
  ++session.keysEntered;
  session.keysReached = std::max(session.keysReached, session.keysEntered);
  machine.keys.Push(key);
}

void EnterKey(std::uint16_t key) {
  BeforeTypedEvent();
  auto& log = session.keyLog;
  log.insert(log.begin() + static_cast<std::ptrdiff_t>(session.keysEntered), machine.time);
  EnterRunKey(key);
}

// A key entering again after a seek back leaves the machine as it did: its
// checksum is known.
void ChecksumKeysEntered() {
  std::vector<std::uint32_t>& sums = session.keyChecksums;
  if (!session.checksumsAtKeys || sums.size() >= session.keysEntered) return;
  sums.resize(session.keysEntered, MachineChecksum(machine));
}

void SeekTo(std::int64_t to) {
  ++clock.seeks;
  clock.seekRefused = session.seekRefusal;
  if (clock.seekRefused != nullptr) return;
  clock.seekTo = std::clamp<std::int64_t>(to, 0, kLongestRun);
  clock.seekPaused = clock.paused;
}

namespace {

// A seek key: the run 5 s earlier, 5 s later or from its start.
void Seek(std::uint16_t key) {
  std::int64_t to = 0;
  if (key == kSeekBackKey) to = machine.time - kSeekStep;
  if (key == kSeekAheadKey) to = machine.time + kSeekStep;
  SeekTo(to);
}

}  // namespace

void KeyTyped(std::uint16_t key) {
  switch (key) {
    case kPauseKey:
      clock.paused = true;
      return;
    case kSlowerKey:
    case kFasterKey:
      ChangeSpeed(SpeedStep(clock.speedPercent, key == kSlowerKey ? -1 : 1));
      return;
    case kSeekBackKey:
    case kSeekAheadKey:
    case kSeekStartKey:
      Seek(key);
      return;
    default:
      break;
  }
  // The key that ends a pause only resumes the machine, as on the PC.
  if (clock.paused) {
    clock.paused = false;
    return;
  }
  EnterKey(key);
}

std::uint16_t ReadKey() {
  Charge(Service::kKeyRead);
  // Nothing but an event can bring a keystroke: sleep from one to the next.
  while (machine.keys.Empty()) AdvanceTo(clock.nextEvent);
  return machine.keys.Pop();
}

}  // namespace pc
