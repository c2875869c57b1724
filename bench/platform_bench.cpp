// Host cost of the virtual PC's hottest services.
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/session.h"
#include "platform/testing.h"

namespace {

void BM_KeyWaiting(benchmark::State& state) {
  pc::testing::ResetMachine();
  for (auto _ : state) benchmark::DoNotOptimize(pc::KeyWaiting());
}
BENCHMARK(BM_KeyWaiting);

// A keystroke entering the BIOS buffer, logged, and read; in a run that
// checks keys (recorded or replayed) with the machine's checksum after it.
void BM_KeyEntered(benchmark::State& state) {
  pc::testing::ResetMachine();
  pc::session.checksumsAtKeys = state.range(0) != 0;
  for (auto _ : state) {
    pc::testing::PressKey();
    pc::ChecksumKeysEntered();
    benchmark::DoNotOptimize(pc::ReadKey());
    pc::session.keyLog.clear();
    pc::session.keysEntered = 0;
    pc::session.keyChecksums.clear();
  }
}
BENCHMARK(BM_KeyEntered)->ArgName("checked")->Arg(0)->Arg(1);

// Keys scripted for one instant in a run that checks keys (a replayed
// address or recording may hold many): one checksum for all of them.
void BM_KeysAtOneInstant(benchmark::State& state) {
  for (auto _ : state) {
    pc::testing::ResetMachine();
    pc::session.checksumsAtKeys = true;
    pc::session.keyLog.assign(static_cast<std::size_t>(state.range(0)), 1'000'000);
    pc::clock.nextEvent = 1'000'000;
    pc::Delay(2);
    benchmark::DoNotOptimize(pc::session.keyChecksums.back());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeysAtOneInstant)
    ->ArgName("keys")
    ->Arg(10000)
    ->Arg(800000)
    ->Unit(benchmark::kMillisecond);

void BM_ReadPixel(benchmark::State& state) {
  pc::testing::ResetMachine();
  std::uint16_t x = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pc::ReadPixel(x++ % 320, 100));
}
BENCHMARK(BM_ReadPixel);

void BM_PokeFrame(benchmark::State& state) {
  pc::testing::ResetMachine();
  std::uint16_t offset = 0;
  for (auto _ : state) pc::PokeFrame(offset++ % 64000, 7);
}
BENCHMARK(BM_PokeFrame);

// Two busy waits on the status port: one whole refresh of emulated time.
void BM_RetraceWait(benchmark::State& state) {
  pc::testing::ResetMachine();
  for (auto _ : state) {
    while ((pc::In(pc::kInputStatus) & pc::kRetraceBit) == 0) {
    }
    while ((pc::In(pc::kInputStatus) & pc::kRetraceBit) != 0) {
    }
  }
}
BENCHMARK(BM_RetraceWait);

}  // namespace
