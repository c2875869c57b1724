// How long a seek takes to show its picture: from the seek key, the run
// made again from its start, unseen, up to the time sought, in this
// process, as the window and the terminal do it. Seeks 5 s back to times
// within the first minute of each program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/startup.h"
#include "landscape/landscape.h"
#include "memorial/memorial.h"
#include "platform/clock.h"
#include "platform/session.h"
#include "tests/support/terrain.h"

namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

// Types Ctrl+Left once the run reaches `at`, and ends the run at the first
// refresh shown after it, keeping the host time between the two.
class SeekOnce : public pc::Observer {
 public:
  explicit SeekOnce(std::int64_t at) : at_(at) {}

  void Refresh(const pc::Machine& machine) override {
    if (sought_) {
      seconds = std::chrono::duration<double>(Wall::now() - start_).count();
      shownAt = machine.time;
      pc::RequestEnd(1);
      return;
    }
    if (machine.time < at_) return;
    sought_ = true;
    start_ = Wall::now();
    pc::KeyTyped(pc::kSeekBackKey);
  }

  double seconds = 0;
  std::int64_t shownAt = 0;

 private:
  std::int64_t at_;
  bool sought_ = false;
  Wall::time_point start_;
};

// A seek from range(0) + 5 s back to range(0) seconds of the program.
template <bool kLandscape>
void BM_SeekBackTo(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("seek_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  testsupport::WriteRollingTerrain(dir / "LANDSCAP.DTA");
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  const std::int64_t to = state.range(0) * 1'000'000'000;
  const std::vector<std::string> args = {"--display=none", "--seed=3", "--console=screen"};
  const host::ProgramInfo memorial = {"memorial", "bench", "", memorial::ResetMemorial};
  const host::ProgramInfo landscape = {"landscape", "bench", "", landscape::ResetLandscape};
  std::int64_t shownAt = 0;
  for (auto _ : state) {
    SeekOnce seek(to + pc::kSeekStep);
    if (kLandscape) {
      host::RunProgram(args, landscape, landscape::LandscapeMain, {&seek});
    } else {
      host::RunProgram(args, memorial, memorial::MemorialMain, {&seek});
    }
    state.SetIterationTime(seek.seconds);
    shownAt = seek.shownAt;
  }
  fs::current_path(home);
  fs::remove_all(dir);
  state.counters["shown_at_s"] = static_cast<double>(shownAt) / 1e9;
}

BENCHMARK(BM_SeekBackTo<false>)
    ->Name("BM_MemorialSeekBackTo")
    ->Arg(5)
    ->Arg(15)
    ->Arg(30)
    ->Arg(55)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekBackTo<true>)
    ->Name("BM_LandscapeSeekBackTo")
    ->Arg(5)
    ->Arg(15)
    ->Arg(30)
    ->Arg(55)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
