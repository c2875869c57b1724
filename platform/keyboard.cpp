// The BIOS keystroke buffer and the two keyboard services.
#include "platform/clock.h"
#include "platform/machine.h"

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

bool KeyWaiting() {
  Charge(Service::kKeyTest);
  return !machine.keys.Empty();
}

std::uint16_t ReadKey() {
  Charge(Service::kKeyRead);
  // Nothing but an event can bring a keystroke: sleep from one to the next.
  while (machine.keys.Empty()) AdvanceTo(clock.nextEvent);
  return machine.keys.Pop();
}

}  // namespace pc
