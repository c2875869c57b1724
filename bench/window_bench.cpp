// The window's own work per refresh when it draws on the processor: the
// picture scaled into the window's picture area (Scaler::Draw), for mode
// 13h and text mode at window sizes from the starting size to full HD.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/shared/scale.h"
#include "host/shared/scaler.h"

namespace {

void ScalerDraw(benchmark::State& state) {
  const host::Size picture{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const host::Rect rect =
      host::AspectRect({static_cast<int>(state.range(2)), static_cast<int>(state.range(3))});
  const host::Size area{rect.width, rect.height};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(area.width) * area.height);
  host::Scaler scaler;
  scaler.Prepare(picture, area, host::UpscaleFactor(picture, area, 8192));
  for (auto _ : state) {
    scaler.Draw(pixels.data(), reinterpret_cast<std::uint8_t*>(out.data()), area.width * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * area.width * area.height);
}
BENCHMARK(ScalerDraw)
    ->ArgNames({"w", "h", "winw", "winh"})
    ->Args({320, 200, 960, 720})
    ->Args({320, 200, 1920, 1080})
    ->Args({720, 400, 960, 720})
    ->Args({720, 400, 1920, 1080});

}  // namespace
