// Host cost of the terminal display during landscape's flight: at every
// refresh the cells of the picture and the escapes for the cells that
// changed, as the terminal display makes them. The flight is the real
// program on a generated map, run without pacing for a fixed emulated time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/startup.h"
#include "host/terminal/cells.h"
#include "host/terminal/writer.h"
#include "landscape/landscape.h"
#include "landscape/relief.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "tools/mkland/terrain.h"

namespace {

constexpr const char* kFlightSeconds = "70";  // intro (about 10 s) and a minute of flight

// Draws every refresh of mode 13h as the terminal display would, and times
// the refreshes of the flight.
class TerminalRenderer final : public pc::Observer {
 public:
  TerminalRenderer(int columns, int rows)
      : layout_(host::FitPicture(pc::kGraphicsMode, columns, rows)) {
    writer_.Relayout(columns, layout_);
    if (layout_.columns < pc::kScreenWidth) {
      scaler_ = std::make_unique<host::Downscaler>(pc::kScreenWidth, pc::kScreenHeight,
                                                   layout_.columns, 2 * layout_.rows);
    }
  }

  void Refresh(const pc::Machine& machine) override {
    if (machine.mode != pc::kGraphicsMode) return;
    const auto start = std::chrono::steady_clock::now();
    host::MakeCells(machine, layout_, scaler_.get(), cells_);
    out_.clear();
    writer_.Update(cells_, std::nullopt, out_);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (landscape::frameCount == 0) return;  // still the intro
    seconds += spent.count();
    bytes += static_cast<double>(out_.size());
    ++refreshes;
  }

  double seconds = 0;
  double bytes = 0;
  int refreshes = 0;

 private:
  host::Layout layout_;
  host::ScreenWriter writer_;
  std::unique_ptr<host::Downscaler> scaler_;
  std::vector<host::Cell> cells_;
  std::string out_;
};

// A folder holding a generated LANDSCAP.DTA, made the current one.
void EnterMapFolder() {
  static const bool made = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("terminal_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const mkland::HeightMap map =
        mkland::MakeTerrain(mkland::kDefaultSeed, mkland::kDefaultRoughness);
    std::FILE* file = std::fopen((folder / "LANDSCAP.DTA").c_str(), "wb");
    std::fwrite(map.data(), 1, map.size(), file);
    std::fclose(file);
    std::filesystem::current_path(folder);
    return true;
  }();
  (void)made;
}

// One run of the flight on a terminal of (range 0) x (range 1); the time
// reported is the rendering's, per refresh.
void BM_TerminalFlight(benchmark::State& state) {
  EnterMapFolder();
  for (auto _ : state) {
    TerminalRenderer renderer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    landscape::frameCount = 0;  // the program's globals start at zero, also in a second run
    host::RunProgram({"--display=none", "--seed=1", std::string("--timeout=") + kFlightSeconds},
                     {"landscape", "benchmark"}, landscape::LandscapeMain, {&renderer});
    if (renderer.refreshes == 0) {
      state.SkipWithError("the flight never started");
      return;
    }
    state.SetIterationTime(renderer.seconds / renderer.refreshes);
    const double period = static_cast<double>(pc::PeriodStart(1)) * 1e-9;
    state.counters["bytes_per_refresh"] = renderer.bytes / renderer.refreshes;
    state.counters["core_share_percent"] = 100 * renderer.seconds / (renderer.refreshes * period);
    state.counters["refreshes"] = renderer.refreshes;
  }
}
BENCHMARK(BM_TerminalFlight)
    ->Args({320, 100})
    ->Args({80, 24})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The averaging of the picture into the cells' pixels, at the terminal's
// full size (267 x 100 cells: 200 rows of 267) and the classic 80 x 24.
void BM_Downscale(benchmark::State& state) {
  const int toWidth = static_cast<int>(state.range(0));
  const int toHeight = static_cast<int>(state.range(1));
  host::Downscaler scaler(pc::kScreenWidth, pc::kScreenHeight, toWidth, toHeight);
  std::vector<std::uint32_t> picture(pc::kFrameSize);
  for (std::size_t i = 0; i < picture.size(); ++i) {
    picture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  }
  std::vector<std::uint32_t> small;
  for (auto _ : state) {
    scaler.Scale(picture.data(), small);
    benchmark::DoNotOptimize(small.data());
  }
}
BENCHMARK(BM_Downscale)->Args({267, 200})->Args({64, 48});

}  // namespace
