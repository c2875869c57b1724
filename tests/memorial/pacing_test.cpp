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

TEST(Pacing, RainAndParade) {
  FreshGraphicsMachine(2);
  DrawOpening();
  ASSERT_FALSE(RunSingleDrips());
  DrawTitle();
  // A drop falls one row per frame: the screen's height takes 197 frames.
  std::int64_t start = pc::machine.time;
  for (int frame = 0; frame < 197; ++frame) RainFrame();
  const double fall = Seconds(pc::machine.time - start);
  EXPECT_GE(fall, 1.0);
  EXPECT_LE(fall, 3.0);

  start = pc::machine.time;
  RunChomperParade();
  const double parade = Seconds(pc::machine.time - start);
  EXPECT_GE(parade, 0.5);
  EXPECT_LE(parade, 5.0);
  std::printf("a fall of 197 rain frames %.2f s, parade %.2f s\n", fall, parade);
}

}  // namespace
}  // namespace memorial::test
