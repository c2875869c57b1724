// What a recording costs: the recorder at one refresh for each format, and
// whole headless runs of the programs with and without --record, against
// the emulated time they record.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/host/capture/record.h"
#include "platform/machine.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  const fs::path folder = fs::temp_directory_path() / ("record_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  return folder;
}

// How a machine changes from one refresh to the next.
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

// The formats: a GIF, and videos at the default size and a smaller one.
struct Format {
  const char* file;
  host::VideoSize size;
};
constexpr Format kFormats[] = {
    {"refresh.gif", {}},          {"refresh.mp4", {1440, 1080}},
    {"refresh.mp4", {960, 720}},  {"refresh.webm", {1440, 1080}},
    {"refresh.webm", {960, 720}},
};

// The run waits for the recording when it falls behind, so a refresh
// costs what the slower of the run and the recording's worker takes.
void BM_RecordRefresh(benchmark::State& state) {
  const auto change = static_cast<Change>(state.range(0));
  const Format& format = kFormats[state.range(1)];
  const fs::path path = BenchFolder() / format.file;
  host::HostOptions options;
  options.record = path.string();
  options.recordFormat = path.extension() == ".gif"   ? host::RecordFormat::kGif
                         : path.extension() == ".mp4" ? host::RecordFormat::kMp4
                                                      : host::RecordFormat::kWebm;
  if (format.size.width > 0) options.recordSize = format.size;
  std::string error;
  std::unique_ptr<host::Recording> recorder = host::MakeRecorder(options, "bench", error);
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
    machine->refreshes += 2;  // every refresh a GIF keeps
    machine->time = pc::RetraceStart(machine->refreshes);
    recorder->Refresh(*machine);
  }
  recorder->Exit(*machine);
  recorder.reset();
  state.counters["bytes_per_frame"] =
      static_cast<double>(fs::file_size(path)) / static_cast<double>(state.iterations());
  fs::remove_all(path.parent_path());
}
BENCHMARK(BM_RecordRefresh)
    ->ArgNames({"change", "format"})
    ->ArgsProduct({{static_cast<int>(Change::kScatteredPixels),
                    static_cast<int>(Change::kWholeFrame), static_cast<int>(Change::kTextLine)},
                   {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMicrosecond);

double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = testsupport::SecondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The emulated time at the end of the run, from its exit snapshot.
double EmulatedSeconds(const std::string& run, const fs::path& folder) {
  if (Seconds(run + " --snapshot-dir=timing") < 0) return -1;
  std::ifstream in(folder / "timing" / "exit.state", std::ios::binary);
  char time[8] = {};
  in.seekg(12);
  in.read(time, sizeof time);
  std::int64_t nanoseconds = 0;
  for (int i = 7; i >= 0; --i) nanoseconds = nanoseconds << 8 | static_cast<unsigned char>(time[i]);
  return static_cast<double>(nanoseconds) / 1e9;
}

// A whole headless run with a recording; the counters give the same run
// without one, the factor between them, and how many times faster than
// its emulated time the recorded run went (above 1: faster than the PC).
void RecordedRun(benchmark::State& state, const char* binary, const char* options,
                 const char* record) {
  const fs::path folder = BenchFolder();
#ifdef MKLAND_PROGRAM
  Seconds("cd '" + folder.string() + "' && " MKLAND_PROGRAM " --force");
#endif
  const std::string run = "cd '" + folder.string() + "' && " + binary +
                          " --display=none --seed=1 " + options + " </dev/null >/dev/null";
  const std::string file =
      fs::path(std::string(record).substr(0, std::string(record).find(' '))).filename().string();
  const double emulated = EmulatedSeconds(run, folder);
  double plain = 0;
  double recorded = 0;
  for (auto _ : state) {
    fs::remove(folder / file);
    const double without = Seconds(run);
    const double with = Seconds(run + " --record=" + record + " 2>/dev/null");
    if (emulated < 0 || without < 0 || with < 0) {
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
  state.counters["x_emulated"] = emulated * n / recorded;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(folder / file)) / 1e6;
  fs::remove_all(folder);
}

#ifdef LANDSCAPE_PROGRAM
// Intro, a few seconds of flight, finale and closing page (about 16 s emulated).
#define LANDSCAPE_RUN(name, record)                                                        \
  BENCHMARK_CAPTURE(RecordedRun, landscape_##name, LANDSCAPE_PROGRAM, "--keys=12", record) \
      ->Unit(benchmark::kMillisecond)                                                      \
      ->UseManualTime()                                                                    \
      ->Iterations(2)
LANDSCAPE_RUN(gif, "run.gif");
LANDSCAPE_RUN(mp4_1440, "run.mp4");
LANDSCAPE_RUN(mp4_960, "run.mp4 --record-size=960x720");
LANDSCAPE_RUN(webm_1440, "run.webm");
LANDSCAPE_RUN(webm_960, "run.webm --record-size=960x720");
#endif
#ifdef MEMORIAL_PROGRAM
// Scene, rain until 20 s, parade, closing page (about 27 s emulated).
#define MEMORIAL_RUN(name, record)                                                                \
  BENCHMARK_CAPTURE(RecordedRun, memorial_##name, MEMORIAL_PROGRAM, "--keys=20 --console=screen", \
                    record)                                                                       \
      ->Unit(benchmark::kMillisecond)                                                             \
      ->UseManualTime()                                                                           \
      ->Iterations(2)
MEMORIAL_RUN(gif, "run.gif");
MEMORIAL_RUN(mp4_1440, "run.mp4");
MEMORIAL_RUN(mp4_960, "run.mp4 --record-size=960x720");
MEMORIAL_RUN(webm_1440, "run.webm");
MEMORIAL_RUN(webm_960, "run.webm --record-size=960x720");
#endif

}  // namespace
