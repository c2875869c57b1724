// Processor use of whole runs in a window under a private Xvfb, against the
// bare SDL loop of window_bare_loop (upload and present a 320x200 picture
// at 70 Hz) in a window of the same size. Each benchmark runs once; its
// counters are the share of one core that the program used over its run
// (cpu_%), the X server's share while it ran (xvfb_%), and the program's
// share against the bare loop's (vs_bare, the goal being at most 1.2).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

struct Usage {
  double cpuPercent = 0;
  double serverPercent = 0;
  double wallSeconds = 0;
};

double bareCpuPercent = 0;

testsupport::XServer* Server(std::string& why) {
  static testsupport::XServer server;
  static bool started = server.Start(1280, 1024, why);
  return started ? &server : nullptr;
}

// The window holds a program's last screen until a key: this key, once
// its title says so.
void DismissWhenEnded(const testsupport::XServer& server) {
  const auto window = testsupport::FindWindow(server, "has ended", 300);
  if (!window) return;
  testsupport::Capture({"xdotool", "windowfocus", "--sync", *window, "key", "space"},
                       {server.Environment()}, 10);
}

// Runs `argv` to its end in `folder` under the X server.
bool Measure(const std::vector<std::string>& argv, const std::string& folder, Usage& usage,
             std::string& why) {
  testsupport::XServer* server = Server(why);
  if (server == nullptr) return false;
  testsupport::Command command;
  command.argv = argv;
  command.environment = {server->Environment()};
  command.folder = folder;
  const double serverBefore = server->CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = testsupport::Spawn(command);
  if (argv[0] != BARE_LOOP_PROGRAM) DismissWhenEnded(*server);
  const auto ended = testsupport::Wait(child, 300);
  if (!ended || ended->status != 0) {
    why = argv[0] + " did not end with status 0";
    return false;
  }
  // From the start, not from the wait: the held last screen came between.
  usage.wallSeconds = testsupport::SecondsSince(start);
  usage.cpuPercent = 100 * ended->cpuSeconds / usage.wallSeconds;
  usage.serverPercent = 100 * (server->CpuSeconds() - serverBefore) / usage.wallSeconds;
  return true;
}

void Report(benchmark::State& state, const std::vector<std::string>& argv,
            const std::string& folder, bool bare) {
  for (auto _ : state) {
    Usage usage;
    std::string why;
    if (!Measure(argv, folder, usage, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(usage.wallSeconds);
    state.counters["cpu_%"] = usage.cpuPercent;
    state.counters["xvfb_%"] = usage.serverPercent;
    if (bare) bareCpuPercent = usage.cpuPercent;
    if (!bare && bareCpuPercent > 0) state.counters["vs_bare"] = usage.cpuPercent / bareCpuPercent;
  }
}

void BareLoop(benchmark::State& state) { Report(state, {BARE_LOOP_PROGRAM, "30"}, {}, true); }
BENCHMARK(BareLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

#ifdef MEMORIAL_PROGRAM
// A key at 40 s: the single drips, some 27 s of rain, the parade and the
// closing page, 42 s in all.
void MemorialWholeRun(benchmark::State& state) {
  Report(state, {MEMORIAL_PROGRAM, "--display=window", "--seed=1", "--keys=40", "--timeout=100"},
         fs::temp_directory_path().string(), false);
}
BENCHMARK(MemorialWholeRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same run recorded as a video at its default size (1440x1080): the
// coding's threads count in the program's share.
void MemorialRecordedRun(benchmark::State& state) {
  char pattern[] = "/tmp/window-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  Report(state,
         {MEMORIAL_PROGRAM, "--display=window", "--seed=1", "--keys=40", "--timeout=100",
          "--record=run.mp4"},
         pattern, false);
  fs::remove_all(pattern);
}
BENCHMARK(MemorialRecordedRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

#ifdef LANDSCAPE_PROGRAM
// Rolling hills; a key at 30 s: the intro, the flight with its first tile
// burst, and the finale, 38 s in all.
void LandscapeWholeRun(benchmark::State& state) {
  char pattern[] = "/tmp/window-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string map(64000, '\0');
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double height =
          128 + 60 * std::sin(x / 23.0) + 50 * std::cos(y / 17.0) + 20 * std::sin((x + y) / 9.0);
      map[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<char>(std::clamp(static_cast<int>(height), 1, 255));
    }
  }
  std::ofstream(fs::path(pattern) / "LANDSCAP.DTA", std::ios::binary) << map;
  Report(state, {LANDSCAPE_PROGRAM, "--display=window", "--keys=30", "--timeout=100"}, pattern,
         false);
  fs::remove_all(pattern);
}
BENCHMARK(LandscapeWholeRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

}  // namespace
