// Runs through the start-up inside this process, as the tests and the web
// page make them: what a run leaves behind in the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/run/so_far.h"
#include "host/startup.h"
#include "landscape/landscape.h"
#include "memorial/memorial.h"
#include "platform/checksum.h"
#include "tests/support/names.h"
#include "tests/support/process.h"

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

struct ProgramCase {
  const char* name;
  host::ProgramInfo info;
  host::Entry entry;
  std::vector<std::string> args;  // besides --display=none, --timeout and --snapshot-dir
};
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class RunTwice : public ::testing::TestWithParam<ProgramCase> {};

// A map of 64000 bytes as LANDSCAP.DTA in the current folder; its bytes.
std::vector<std::uint8_t> WriteMap() {
  std::vector<std::uint8_t> map(64000);
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i * 7 % 251);
  std::ofstream("LANDSCAP.DTA", std::ios::binary)
      .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
  return map;
}

// Each program puts its own globals as at its start: a second run in the
// same process, with the same seed and keys, ends in the very same machine.
TEST_P(RunTwice, SameSeedAndKeysEndInTheSameMachine) {
  const ProgramCase& c = GetParam();
  const testsupport::TempDir dir;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WriteMap();
  std::string exits[2];
  for (int run = 0; run < 2; ++run) {
    std::vector<std::string> args = {"--display=none", "--timeout=120",
                                     "--snapshot-dir=run" + std::to_string(run)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(host::RunProgram(args, c.info, c.entry), 0) << "run " << run;
    exits[run] = testsupport::ReadFile(dir.path() / ("run" + std::to_string(run)) / "exit.state");
  }
  std::filesystem::current_path(home);
  ASSERT_FALSE(exits[0].empty());
  EXPECT_TRUE(exits[0] == exits[1]) << "the second run ended elsewhere";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RunTwice,
    ::testing::Values(ProgramCase{"memorial scene",
                                  {"memorial", "", "", memorial::ResetMemorial},
                                  memorial::MemorialMain,
                                  {"--seed=3", "--keys=2", "--console=screen"}},
                      ProgramCase{"memorial rain",
                                  {"memorial", "", "", memorial::ResetMemorial},
                                  memorial::MemorialMain,
                                  {"--seed=3", "--keys=30", "--console=screen"}},
                      ProgramCase{"memorial credits",
                                  {"memorial", "", "", memorial::ResetMemorial},
                                  memorial::MemorialMain,
                                  {"/?", "--keys=1,2", "--console=screen"}},
                      ProgramCase{"landscape",
                                  {"landscape", "", "", landscape::ResetLandscape},
                                  landscape::LandscapeMain,
                                  {"--seed=3", "--keys=12,13", "--console=screen"}}),
    testsupport::CaseName<ProgramCase>);

// The map a run names is the bytes it read: replaced on disk while the
// run goes on (by other bytes, or by a FIFO that a reader would wait on),
// it is still named by what landscape flew.
class ReplacedMap : public pc::Observer {
 public:
  explicit ReplacedMap(bool byFifo) : byFifo_(byFifo) {}
  void Refresh(const pc::Machine& machine) override {
    if (machine.refreshes != 10) return;
    std::filesystem::remove("LANDSCAP.DTA");
    if (byFifo_) {
      mkfifo("LANDSCAP.DTA", 0600);
    } else {
      std::ofstream("LANDSCAP.DTA", std::ios::binary) << std::string(64000, '\x7f');
    }
  }
  void Exit(const pc::Machine&) override { named = host::RunSoFar().map; }
  std::optional<std::uint32_t> named;

 private:
  bool byFifo_;
};

TEST(InProcessRun, MapIsNamedByTheBytesRead) {
  for (const bool byFifo : {false, true}) {
    const testsupport::TempDir dir;
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::vector<std::uint8_t> map = WriteMap();
    ReplacedMap replaced(byFifo);
    EXPECT_EQ(host::RunProgram({"--display=none", "--seed=3", "--timeout=2"},
                               {"landscape", "", "", landscape::ResetLandscape},
                               landscape::LandscapeMain, {&replaced}),
              124);
    std::filesystem::current_path(home);
    EXPECT_EQ(replaced.named, pc::Crc32(map)) << (byFifo ? "by a FIFO" : "by other bytes");
  }
}

}  // namespace
