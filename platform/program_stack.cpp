// The program's own stack, natively: a ucontext on a stack mapped once per
// process. A switch is getcontext then setcontext (swapcontext would do
// the same, but AddressSanitizer warns on every process that calls it);
// the sanitizer is told of each switch, and a stack written back is made
// addressable again, since the frames that lay there before never
// returned.
#include "platform/program_stack.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define PC_ASAN 1
#endif

namespace pc {

namespace {

// As a thread's: the displays draw from the program's stack too, and the
// libraries below them (SDL, a graphics driver) take what they need.
constexpr std::size_t kStackSize = 8u << 20;
// Below the switch's own local, the most its frame holds.
constexpr std::size_t kSwitchFrame = 1024;

std::uint8_t* stack = nullptr;
ucontext_t hostContext;
void (*programEntry)() = nullptr;

// Where the switched-out program stands: its context, and the lowest byte
// of its stack in use.
struct Program {
  ucontext_t context;
  std::uint8_t* low;
};
Program program;

#ifdef PC_ASAN
void* hostFakeStack = nullptr;
void* programFakeStack = nullptr;
const void* hostStackBottom = nullptr;
std::size_t hostStackSize = 0;
#endif

std::uint8_t* StackTop() { return stack + kStackSize; }

// Goes on in `to`, keeping where this stack stands in `from`. A context
// put back from a copy comes back here too, as from its own switch.
[[gnu::noinline]] void Switch(ucontext_t& from, const ucontext_t& to, bool leavingProgram) {
  volatile bool back = false;
  if (leavingProgram) {
    const auto here = reinterpret_cast<std::uintptr_t>(&back);
    program.low = stack + (here - kSwitchFrame - reinterpret_cast<std::uintptr_t>(stack));
  }
  getcontext(&from);
  if (!back) {
    back = true;
    setcontext(&to);
  }
}

void ProgramStart() {
#ifdef PC_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &hostStackBottom, &hostStackSize);
#endif
  programEntry();
  std::abort();  // the entry never returns
}

}  // namespace

void PrepareProgram(void (*entry)()) {
  if (stack == nullptr) {
    void* mapped = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) std::abort();
    stack = static_cast<std::uint8_t*>(mapped);
  }
  programEntry = entry;
  getcontext(&program.context);
  program.context.uc_stack.ss_sp = stack;
  program.context.uc_stack.ss_size = kStackSize;
  program.context.uc_link = nullptr;
  makecontext(&program.context, ProgramStart, 0);
  program.low = StackTop() - kSwitchFrame;  // makecontext's first frame lies at the top
}

void SwitchToProgram() {
#ifdef PC_ASAN
  __sanitizer_start_switch_fiber(&hostFakeStack, stack, kStackSize);
#endif
  Switch(hostContext, program.context, false);
#ifdef PC_ASAN
  __sanitizer_finish_switch_fiber(hostFakeStack, nullptr, nullptr);
#endif
}

void SwitchToHost() {
#ifdef PC_ASAN
  __sanitizer_start_switch_fiber(&programFakeStack, hostStackBottom, hostStackSize);
#endif
  Switch(program.context, hostContext, true);
#ifdef PC_ASAN
  __sanitizer_finish_switch_fiber(programFakeStack, &hostStackBottom, &hostStackSize);
#endif
}

std::vector<MemoryRegion> ProgramPosition() {
#ifdef PC_ASAN
  // The copy reads the redzones of frames that are still live.
  ASAN_UNPOISON_MEMORY_REGION(stack, kStackSize);
#endif
  return {{reinterpret_cast<std::uint8_t*>(&program), sizeof program},
          {program.low, static_cast<std::size_t>(StackTop() - program.low)}};
}

void BeforePositionPutBack() {
#ifdef PC_ASAN
  ASAN_UNPOISON_MEMORY_REGION(stack, kStackSize);
#endif
}

void AfterPositionPutBack() {
  // The context put back keeps the signals blocked now, not then.
  sigprocmask(SIG_SETMASK, nullptr, &program.context.uc_sigmask);
  // The context's own pointers (its floating-point state) point into
  // itself: it is put back where it was, so they hold.
}

void SleepOutsideProgram(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace pc
