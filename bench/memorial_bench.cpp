// Host cost of memorial's busiest work: a rain frame, a parade step, and a
// whole headless run against the emulated time it represents.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

#include "memorial/memorial.h"
#include "platform/machine.h"
#include "platform/session.h"
#include "platform/testing.h"
#include "tests/support/process.h"

namespace {

// The scene with the title, and every drop just spawned in row 1.
void StartRain() {
  pc::testing::ResetMachine(1);
  memorial::ResetDrops();
  memorial::DrawOpening();
  memorial::DrawTitle();
  memorial::RainFrame();
}

// Frames 2 to 16 of the rain: all 75 drops falling through the empty band
// above the rules, none at rest yet. The scene is put back after each run
// of 15 frames, outside the timing.
void BM_RainFrameOf75FallingDrops(benchmark::State& state) {
  StartRain();
  const auto frame = pc::machine.frame;
  const auto drops = memorial::Drops;
  for (int i = 0; i < 15; ++i) memorial::RainFrame();
  for (const memorial::Drop& drop : memorial::Drops) {
    if (drop.stuck) state.SkipWithError("a drop came to rest within the 15 frames");
  }
  pc::machine.frame = frame;
  memorial::Drops = drops;
  int frames = 0;
  for (auto _ : state) {
    memorial::RainFrame();
    if (++frames == 15) {
      state.PauseTiming();
      pc::machine.frame = frame;
      memorial::Drops = drops;
      frames = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RainFrameOf75FallingDrops)->Unit(benchmark::kMicrosecond);

void BM_ParadeStep(benchmark::State& state) {
  StartRain();
  memorial::StartParade();
  for (auto _ : state) {
    if (memorial::ParadeStep()) memorial::StartParade();
  }
}
BENCHMARK(BM_ParadeStep)->Unit(benchmark::kMicrosecond);

// Opening, single drips, rain until the key at 25 s, parade, closing page.
void BM_WholeHeadlessRun(benchmark::State& state) {
  double emulated = 0;
  double host = 0;
  for (auto _ : state) {
    pc::testing::ResetMachine(1);
    pc::testing::PressKeyAt(25'000'000'000);
    memorial::ResetMemorial();
    const auto start = std::chrono::steady_clock::now();
    try {
      memorial::MemorialMain();
    } catch (const pc::ProgramExit&) {
    }
    host += testsupport::SecondsSince(start);
    emulated += static_cast<double>(pc::machine.time) / 1e9;
  }
  state.counters["emulated_s"] = emulated / static_cast<double>(state.iterations());
  state.counters["speedup"] = emulated / host;
}
BENCHMARK(BM_WholeHeadlessRun)->Unit(benchmark::kMillisecond);

}  // namespace
