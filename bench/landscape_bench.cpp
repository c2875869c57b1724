// Host cost of landscape's busiest work: one relief pass, and a whole
// headless run against the emulated time it represents.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "landscape/intro.h"
#include "landscape/landscape.h"
#include "landscape/relief.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/session.h"
#include "platform/testing.h"
#include "tests/support/process.h"
#include "tests/support/terrain.h"

namespace {

namespace fs = std::filesystem;

// Flight passes over a moving window, as in the flight.
void BM_ReliefPass(benchmark::State& state) {
  pc::testing::ResetMachine(1);
  landscape::ResetLandscape();
  pc::SetVideoMode(pc::kGraphicsMode);
  const std::vector<std::uint8_t> map = testsupport::RollingTerrain();
  landscape::HeightMap = pc::GetMem(landscape::kHeightMapSize);
  std::copy(map.begin(), map.end(), landscape::HeightMap);
  std::uint16_t window = 0;
  for (auto _ : state) {
    window = static_cast<std::uint16_t>(window % 150 + 1);
    landscape::DrawRelief(window, window, 0, true);
  }
  benchmark::DoNotOptimize(pc::machine.frame.data());
}
BENCHMARK(BM_ReliefPass)->Unit(benchmark::kMicrosecond);

// Intro, about 320 flight frames with the burst of frame 150 (the key at
// 16 s), finale and closing page.
void BM_WholeHeadlessRun(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("landscape_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    const std::vector<std::uint8_t> map = testsupport::RollingTerrain();
    std::ofstream(dir / "LANDSCAP.DTA", std::ios::binary)
        .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
  }
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  double emulated = 0;
  double host = 0;
  std::int32_t frames = 0;
  for (auto _ : state) {
    pc::testing::ResetMachine(1);
    landscape::ResetLandscape();
    pc::testing::PressKeyAt(16'000'000'000);
    const auto start = std::chrono::steady_clock::now();
    try {
      landscape::LandscapeMain();
    } catch (const pc::ProgramExit&) {
    }
    host += testsupport::SecondsSince(start);
    emulated += static_cast<double>(pc::machine.time) / 1e9;
    frames = landscape::frameCount;
  }
  fs::current_path(home);
  fs::remove_all(dir);
  state.counters["emulated_s"] = emulated / static_cast<double>(state.iterations());
  state.counters["flight_frames"] = frames;
  state.counters["speedup"] = emulated / host;
}
BENCHMARK(BM_WholeHeadlessRun)->Unit(benchmark::kMillisecond);

}  // namespace
