// mkland's speed (goal: a map in under 50 ms, so that ./play can make one
// without a wait).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/mkland/resample.h"
#include "tools/mkland/terrain.h"

namespace {

void BM_MakeTerrain(benchmark::State& state) {
  std::uint32_t seed = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(mkland::MakeTerrain(++seed, mkland::kDefaultRoughness));
}
BENCHMARK(BM_MakeTerrain)->Unit(benchmark::kMillisecond);

// A 16-bit height picture of the given width and height onto the map:
// larger ones are averaged down, smaller ones interpolated up; a tall thin
// one costs a row's widening for every picture row.
void BM_Resample(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  mkland::GreyPicture picture{width, height, 65535, {}};
  picture.samples.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < picture.samples.size(); ++i) {
    picture.samples[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
  }
  for (auto _ : state) benchmark::DoNotOptimize(mkland::Resample(picture));
}
BENCHMARK(BM_Resample)
    ->Args({100, 100})
    ->Args({1024, 1024})
    ->Args({4096, 4096})
    ->Args({1, 1000000})
    ->Unit(benchmark::kMillisecond);

// The whole tool: start, make the default map, write LANDSCAP.DTA.
void BM_MklandRun(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tools_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string command = "cd '" + folder.string() + "' && " MKLAND_PATH " --force";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("mkland failed");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MklandRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
