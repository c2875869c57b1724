// The phases' pace at the default speed, in emulated time: the services'
// costs are the only clock the program has.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/memorial/fixture.h"

namespace memorial::test {
namespace {

double Seconds(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

// Where the four drips come to rest sets the phase's length: on the heading
// it is short, in the deep middle of the valley long. A typical run takes 8
// to 20 s; none takes longer.
TEST(Pacing, SingleDripPhase) {
  std::vector<double> durations;
  for (std::uint32_t seed = 1; seed <= 15; ++seed) {
    FreshGraphicsMachine(seed);
    DrawOpening();
    const std::int64_t start = pc::machine.time;
    ASSERT_FALSE(RunSingleDrips());
    durations.push_back(Seconds(pc::machine.time - start));
    std::printf("seed %u: single drips %.2f s\n", seed, durations.back());
  }
  std::sort(durations.begin(), durations.end());
  const double median = durations[durations.size() / 2];
  EXPECT_GE(median, 8.0);
  EXPECT_LE(durations.back(), 20.0);
}

// Emulated time is exact: a drip steps after 20000 key tests of 1.2 us each,
// so that a phase's length follows from the seed to the nanosecond.
TEST(Pacing, SingleDripPhaseLastsExactlyAsLongForTheSameSeed) {
  const struct {
    std::uint32_t seed;
    std::int64_t nanoseconds;
  } cases[] = {
      {1, 5'195'900'000},   // 216 steps
      {4, 17'560'170'000},  // 730 steps
      {7, 9'405'525'000},   // 391 steps
  };
  for (const auto& c : cases) {
    FreshGraphicsMachine(c.seed);
    DrawOpening();
    const std::int64_t start = pc::machine.time;
    ASSERT_FALSE(RunSingleDrips());
    EXPECT_EQ(pc::machine.time - start, c.nanoseconds) << "seed " << c.seed;
  }
}

TEST(Pacing, RainAndParade) {
  FreshGraphicsMachine(2);
  DrawOpening();
  ASSERT_FALSE(RunSingleDrips());
  DrawTitle();
  // A drop falls one row per frame: the screen's height takes 197 frames.
  std::int64_t start = pc::machine.time;
  for (int frame = 0; frame < 197; ++frame) RainFrame();
  const std::int64_t fall = pc::machine.time - start;
  EXPECT_EQ(fall, 1'606'956'000);

  start = pc::machine.time;
  RunChomperParade();
  const std::int64_t parade = pc::machine.time - start;
  EXPECT_EQ(parade, 2'085'286'500);
  std::printf("a fall of 197 rain frames %.2f s, parade %.2f s\n", Seconds(fall), Seconds(parade));
}

}  // namespace
}  // namespace memorial::test
