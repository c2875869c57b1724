// How long a seek takes to show its picture, and what seeking keeps in
// memory, in runs of a minute to a day of emulated time. Each run is
// played headless (as fast as it goes) to its length L, then sought from
// there: 5 s back, to the start, to the middle, to 20 instants spread over
// the run and to a second before L, each timed from the seek asked to the
// first refresh shown at its instant, in this process, as the window and
// the terminal do it. The iteration time is the slowest seek; the counters
// give the median, the saved points' memory (kept_MB), the process's
// resident memory (rss_MB) and the time the run took to reach L (play_s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/startup.h"
#include "landscape/landscape.h"
#include "memorial/memorial.h"
#include "platform/clock.h"
#include "platform/rewind.h"
#include "platform/session.h"
#include "tests/support/terrain.h"

namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Plays the run to `length`, then asks for each seek in turn once the one
// before has shown its instant.
class Seeker : public pc::Observer {
 public:
  explicit Seeker(std::int64_t length) : length_(length) {
    std::mt19937_64 random(7);
    targets_ = {length - pc::kSeekStep, 0, length / 2};
    for (int i = 0; i < 20; ++i)
      targets_.push_back(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(length)));
    targets_.push_back(length - 1'000'000'000);
  }

  void Refresh(const pc::Machine& machine) override {
    if (next_ == 0) {
      if (machine.time < length_) return;
      playSeconds = std::chrono::duration<double>(Wall::now() - begun_).count();
      keptMegabytes = static_cast<double>(pc::CurrentRewindFigures().bytes) / 1e6;
      residentMegabytes = ResidentMegabytes();
    } else {
      milliseconds.push_back(
          std::chrono::duration<double, std::milli>(Wall::now() - asked_).count());
    }
    if (next_ == targets_.size()) {
      pc::RequestEnd(1);
      return;
    }
    asked_ = Wall::now();
    pc::SeekTo(targets_[next_++]);
  }

  std::vector<double> milliseconds;
  double playSeconds = 0;
  double keptMegabytes = 0;
  double residentMegabytes = 0;

 private:
  std::int64_t length_;
  std::vector<std::int64_t> targets_;
  std::size_t next_ = 0;
  Wall::time_point begun_ = Wall::now();
  Wall::time_point asked_;
};

template <bool kLandscape>
void BM_SeekInRunOf(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("seek_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  testsupport::WriteRollingTerrain(dir / "LANDSCAP.DTA");
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  const std::int64_t length = state.range(0) * 1'000'000'000;
  const std::vector<std::string> args = {"--display=none", "--seed=3", "--console=screen"};
  const host::ProgramInfo memorial = {"memorial", "bench", "", memorial::ResetMemorial};
  const host::ProgramInfo landscape = {"landscape", "bench", "", landscape::ResetLandscape};
  for (auto _ : state) {
    Seeker seeker(length);
    if (kLandscape) {
      host::RunProgram(args, landscape, landscape::LandscapeMain, {&seeker});
    } else {
      host::RunProgram(args, memorial, memorial::MemorialMain, {&seeker});
    }
    std::vector<double> ms = seeker.milliseconds;
    std::sort(ms.begin(), ms.end());
    state.SetIterationTime(ms.back() / 1e3);
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["kept_MB"] = seeker.keptMegabytes;
    state.counters["rss_MB"] = seeker.residentMegabytes;
    state.counters["play_s"] = seeker.playSeconds;
  }
  fs::current_path(home);
  fs::remove_all(dir);
}

BENCHMARK(BM_SeekInRunOf<false>)
    ->Name("BM_MemorialSeekInRunOf")
    ->Arg(60)
    ->Arg(600)
    ->Arg(3600)
    ->Arg(86400)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekInRunOf<true>)
    ->Name("BM_LandscapeSeekInRunOf")
    ->Arg(60)
    ->Arg(600)
    ->Arg(3600)
    ->Arg(86400)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
