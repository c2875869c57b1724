// The program's own stack in the page: an emscripten fiber. Switched out,
// its frames are unwound by ASYNCIFY into a buffer of its own, beside what
// its C stack holds; both, with the fiber's record, are where it stands.
// A fiber cannot sleep (the browser would wake it through the host's
// frames, which are no longer there): the host's stack sleeps for it.
#include <emscripten.h>
#include <emscripten/fiber.h>

#include <cstdlib>
#include <optional>

#include "platform/program_stack.h"

namespace pc {

namespace {

constexpr std::size_t kStackSize = 1u << 20;      // the C stack: what locals live in memory
constexpr std::size_t kUnwoundSize = 256u << 10;  // the program's frames, unwound
constexpr std::size_t kHostUnwoundSize = 64u << 10;

alignas(16) std::uint8_t programStack[kStackSize];
alignas(16) std::uint8_t programUnwound[kUnwoundSize];
alignas(16) std::uint8_t hostUnwound[kHostUnwoundSize];
emscripten_fiber_t host;
emscripten_fiber_t program;
bool hostReady = false;
bool inProgram = false;
void (*programEntry)() = nullptr;
std::optional<unsigned> sleepAsked;  // the program waits while the host sleeps this long (ms)

void ProgramStart(void*) {
  programEntry();
  std::abort();  // the entry never returns
}

}  // namespace

void PrepareProgram(void (*entry)()) {
  if (!hostReady) {
    emscripten_fiber_init_from_current_context(&host, hostUnwound, sizeof hostUnwound);
    hostReady = true;
  }
  programEntry = entry;
  emscripten_fiber_init(&program, ProgramStart, nullptr, programStack, kStackSize, programUnwound,
                        kUnwoundSize);
}

void SwitchToProgram() {
  for (;;) {
    inProgram = true;
    emscripten_fiber_swap(&host, &program);
    inProgram = false;
    if (!sleepAsked) return;
    const unsigned ms = *sleepAsked;
    sleepAsked.reset();
    emscripten_sleep(ms);
  }
}

void SwitchToHost() { emscripten_fiber_swap(&program, &host); }

std::vector<MemoryRegion> ProgramPosition() {
  auto* const stackPointer = static_cast<std::uint8_t*>(program.stack_ptr);
  auto* const unwoundEnd = static_cast<std::uint8_t*>(program.asyncify_data.stack_ptr);
  return {{reinterpret_cast<std::uint8_t*>(&program), sizeof program},
          {stackPointer, static_cast<std::size_t>(programStack + kStackSize - stackPointer)},
          {programUnwound, static_cast<std::size_t>(unwoundEnd - programUnwound)}};
}

void BeforePositionPutBack() {}

void AfterPositionPutBack() {}

void SleepOutsideProgram(unsigned ms) {
  if (!inProgram) {
    emscripten_sleep(ms);
    return;
  }
  sleepAsked = ms;
  SwitchToHost();
}

}  // namespace pc
