// Runs through the start-up inside this process, as the tests and the web
// page make them: what a run leaves behind in the process.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <string>
#include <vector>

#include "platform/host/startup.h"

namespace {

constexpr int kSignals = 65;  // 1 to SIGRTMAX
// SA_RESTORER, which the C library adds to every handler it installs, the
// default too: not the program's choice.
constexpr int kRestorer = 0x04000000;

// Every signal's disposition: its handler and flags.
struct Disposition {
  void* handler = nullptr;
  int flags = 0;
  bool operator==(const Disposition&) const = default;
};
void PrintTo(const Disposition& d, std::ostream* out) {
  *out << "handler " << d.handler << ", flags " << std::hex << d.flags;
}

std::string NameOf(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                 : "signal " + std::to_string(signal);
}

std::array<Disposition, kSignals> Dispositions() {
  std::array<Disposition, kSignals> all{};
  for (int signal = 1; signal < kSignals; ++signal) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0) continue;
    all[signal] = {reinterpret_cast<void*>(action.sa_handler), action.sa_flags & ~kRestorer};
  }
  return all;
}

void OnSignal(int) {}

// The run catches the signals that would end the process, and gives every
// handler back as it was, a handler of the process's own as well as the
// default or an ignored signal.
TEST(InProcessRun, GivesEverySignalHandlerBack) {
  struct sigaction own {};
  own.sa_handler = OnSignal;
  sigemptyset(&own.sa_mask);
  struct sigaction before[3];
  sigaction(SIGPIPE, &own, &before[0]);
  sigaction(SIGINT, &own, &before[1]);
  signal(SIGUSR2, SIG_IGN);
  const auto expected = Dispositions();
  EXPECT_EQ(host::RunProgram({"--display=none"}, {"empty", "does nothing"}, [] {}), 0);
  const auto after = Dispositions();
  for (int signal = 1; signal < kSignals; ++signal) {
    EXPECT_EQ(after[signal], expected[signal]) << NameOf(signal);
  }
  sigaction(SIGPIPE, &before[0], nullptr);
  sigaction(SIGINT, &before[1], nullptr);
  signal(SIGUSR2, SIG_DFL);
}

}  // namespace
