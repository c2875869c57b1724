// Host cost of the terminal display per refresh: the cells of the picture
// and the escapes for the cells that changed (bytes per refresh as a counter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/termcells.h"
#include "platform/host/termwriter.h"
#include "platform/machine.h"

namespace {

// A relief of 40 x 40 single pixels flying over a smooth height map, each
// point erasing its own previous pixel: the picture of landscape's flight,
// three passes to a refresh.
class Flight {
 public:
  explicit Flight(pc::Machine& machine) : machine_(machine) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const double height = 128 + 64 * std::sin(x * 0.07) * std::cos(y * 0.05) +
                              50 * std::sin((x + 2 * y) * 0.13) + 12 * std::sin(x * 1.7 + y * 2.3);
        map_[y * 320 + x] = static_cast<std::uint8_t>(std::clamp(height, 0.0, 255.0));
      }
    }
    machine.mode = pc::kGraphicsMode;
    for (int i = 0; i < 256; ++i) {  // blue water, green land, brown hills
      machine.dac[i * 3] = static_cast<std::uint8_t>(i < 128 ? 0 : (i - 128) / 2);
      machine.dac[i * 3 + 1] = static_cast<std::uint8_t>(i / 4);
      machine.dac[i * 3 + 2] = static_cast<std::uint8_t>(i < 64 ? 63 - i : 20);
    }
  }

  void Refresh() {
    for (int pass = 0; pass < 3; ++pass) Pass();
  }

 private:
  void Pass() {
    left_ += driftX_;
    top_ += driftY_;
    if (top_ == 159 || top_ == 1) driftY_ = -driftY_;
    if (left_ == 279 || left_ == 1) driftX_ = -driftX_;
    for (int row = 40; row >= 1; --row) {
      for (int column = 1; column <= 40; ++column) {
        const int height = map_[(top_ + row) * 320 + left_ + column];
        const int depth = 8 * row - 168 + 416;
        const int x = (8 * column - 168) * 256 / depth + 160;
        const int y = (170 - height / 2) * 256 / depth;
        std::uint16_t& last = last_[(row - 1) * 40 + column - 1];
        machine_.frame[last] = 0;
        last = static_cast<std::uint16_t>(y * 320 + x);
        machine_.frame[last] = static_cast<std::uint8_t>(height);
      }
    }
  }

  pc::Machine& machine_;
  std::array<std::uint8_t, 64000> map_{};
  std::array<std::uint16_t, 1600> last_{};
  int left_ = 1, top_ = 1, driftX_ = 1, driftY_ = 1;
};

// Cells and escapes of one refresh on a terminal of (range 0) x (range 1).
void BM_TerminalFlight(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  auto machine = std::make_unique<pc::Machine>();
  Flight flight(*machine);
  const host::Layout layout = host::FitPicture(pc::kGraphicsMode, columns, rows);
  std::unique_ptr<host::Downscaler> scaler;
  if (layout.columns < pc::kScreenWidth) {
    scaler = std::make_unique<host::Downscaler>(320, 200, layout.columns, 2 * layout.rows);
  }
  host::ScreenWriter writer;
  writer.Relayout(columns, layout);
  std::vector<host::Cell> cells;
  std::string out;
  host::MakeCells(*machine, layout, scaler.get(), cells);
  writer.Update(cells, std::nullopt, out);
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    flight.Refresh();
    out.clear();
    state.ResumeTiming();
    host::MakeCells(*machine, layout, scaler.get(), cells);
    writer.Update(cells, std::nullopt, out);
    bytes += static_cast<double>(out.size());
  }
  state.counters["bytes_per_refresh"] =
      benchmark::Counter(bytes / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TerminalFlight)->Args({320, 100})->Args({80, 24})->Unit(benchmark::kMicrosecond);

// A refresh that changed nothing, without the display's shortcut of
// comparing the machine first: every cell built and compared, none sent.
void BM_TerminalStillCells(benchmark::State& state) {
  auto machine = std::make_unique<pc::Machine>();
  Flight flight(*machine);
  flight.Refresh();
  const host::Layout layout = host::FitPicture(pc::kGraphicsMode, 320, 100);
  host::ScreenWriter writer;
  writer.Relayout(320, layout);
  std::vector<host::Cell> cells;
  std::string out;
  host::MakeCells(*machine, layout, nullptr, cells);
  writer.Update(cells, std::nullopt, out);
  for (auto _ : state) {
    out.clear();
    host::MakeCells(*machine, layout, nullptr, cells);
    writer.Update(cells, std::nullopt, out);
    if (!out.empty()) state.SkipWithError("a still picture sent bytes");
  }
}
BENCHMARK(BM_TerminalStillCells)->Unit(benchmark::kMicrosecond);

}  // namespace
