// What a recording costs: the recorder at one kept refresh, and whole
// headless runs of the programs with and without --record.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/host/capture/record.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  const fs::path folder = fs::temp_directory_path() / ("record_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  return folder;
}

// How a machine changes from one kept refresh to the next.
enum class Change { kScatteredPixels, kWholeFrame, kTextLine };

void Step(pc::Machine& machine, Change change, std::uint32_t& random) {
  const auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  switch (change) {
    case Change::kScatteredPixels:  // falling drops: a few hundred pixels anywhere
      for (int i = 0; i < 300; ++i)
        machine.frame[next() % pc::kFrameSize] = static_cast<std::uint8_t>(next() >> 24);
      break;
    case Change::kWholeFrame:  // a palette rotation recolours every pixel
      for (std::uint8_t& component : machine.dac)
        component = static_cast<std::uint8_t>((component + 1) % 64);
      break;
    case Change::kTextLine: {  // a line of text on a page
      const int row = static_cast<int>(next() % pc::kTextRows);
      for (int column = 0; column < pc::kTextColumns; ++column) {
        machine.text[static_cast<std::size_t>(pc::TextOffset(column, row))] =
            static_cast<std::uint8_t>('A' + next() % 26);
      }
      break;
    }
  }
}

void BM_RecordRefresh(benchmark::State& state) {
  const auto change = static_cast<Change>(state.range(0));
  std::string error;
  const fs::path path = BenchFolder() / "refresh.gif";
  std::unique_ptr<pc::Observer> recorder = host::MakeRecorder(path.string(), error);
  if (!recorder) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto machine = std::make_unique<pc::Machine>();
  machine->mode = change == Change::kTextLine ? pc::kTextMode : pc::kGraphicsMode;
  for (std::size_t i = 0; i < pc::kFrameSize; ++i)
    machine->frame[i] = static_cast<std::uint8_t>(i % 251);
  for (std::size_t i = 0; i < machine->dac.size(); ++i)
    machine->dac[i] = static_cast<std::uint8_t>(i % 64);
  for (std::size_t i = 0; i < pc::kTextSize; i += 2) machine->text[i + 1] = 0x07;
  std::uint32_t random = 1;
  for (auto _ : state) {
    Step(*machine, change, random);
    machine->refreshes += 2;
    recorder->Refresh(*machine);
  }
  machine->time = pc::RetraceStart(machine->refreshes);
  recorder->Exit(*machine);
  state.counters["bytes_per_frame"] =
      static_cast<double>(fs::file_size(path)) / static_cast<double>(state.iterations());
  fs::remove_all(path.parent_path());
}
BENCHMARK(BM_RecordRefresh)
    ->ArgName("change")
    ->Arg(static_cast<int>(Change::kScatteredPixels))
    ->Arg(static_cast<int>(Change::kWholeFrame))
    ->Arg(static_cast<int>(Change::kTextLine))
    ->Unit(benchmark::kMicrosecond);

double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// A whole headless run with a recording; the counters give the same run
// without one and the factor between them.
void RecordedRun(benchmark::State& state, const char* binary, const char* options) {
  const fs::path folder = BenchFolder();
#ifdef MKLAND_PATH
  Seconds("cd '" + folder.string() + "' && " MKLAND_PATH " --force");
#endif
  const std::string run = "cd '" + folder.string() + "' && " + binary +
                          " --display=none --seed=1 " + options + " </dev/null >/dev/null";
  double plain = 0;
  double recorded = 0;
  for (auto _ : state) {
    const double without = Seconds(run);
    const double with = Seconds(run + " --record=run.gif");
    if (without < 0 || with < 0) {
      state.SkipWithError("the run failed");
      break;
    }
    plain += without;
    recorded += with;
    state.SetIterationTime(with);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1000 * plain / n;
  state.counters["recorded_ms"] = 1000 * recorded / n;
  state.counters["slowdown"] = recorded / plain;
  state.counters["gif_MB"] = static_cast<double>(fs::file_size(folder / "run.gif")) / 1e6;
  fs::remove_all(folder);
}

#ifdef LANDSCAPE_PATH
// Intro, a few seconds of flight, finale and closing page (about 16 s emulated).
BENCHMARK_CAPTURE(RecordedRun, landscape, LANDSCAPE_PATH, "--keys=12")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#endif
#ifdef MEMORIAL_PATH
// Scene, rain until 20 s, parade, closing page (about 22 s emulated).
BENCHMARK_CAPTURE(RecordedRun, memorial, MEMORIAL_PATH, "--keys=20 --console=screen")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#endif

}  // namespace
