#include <gtest/gtest.h>

#include <vector>

#include "tests/memorial/fixture.h"
#include "tests/support/names.h"

namespace memorial::test {
namespace {

using Draws = std::vector<std::uint16_t>;

Drop Falling(std::int16_t x, std::int16_t y, std::uint8_t colour = 3) {
  return Drop{x, y, x, y, false, colour};
}

// A fixture pixel, by column and row as the drops address them (x may be 320).
struct Solid {
  int x, y;
};

void Place(const std::vector<Solid>& pixels) {
  for (const Solid& p : pixels) Pixel(p.x, p.y) = 7;
}

// A case prints as its name.
template <typename Case>
requires requires(Case c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// ---- Rain: one drop's turn ----------------------------------------------------

struct RestCase {
  const char* name;
  Drop drop;                  // before its turn
  std::vector<Solid> solids;  // colour 7 on a black screen
  Draws answers;
  Draws asked;  // the n of every draw, in order
  std::int16_t x, y;
  bool resting;
};

class RainRest : public ::testing::TestWithParam<RestCase> {};

// A drop steps from (x, y) to (x', y + 1); where it ends, its pixel, and the
// rest clauses with their short-circuit draws.
TEST_P(RainRest, StepsAndTestsTheClausesInOrder) {
  const RestCase& c = GetParam();
  FreshGraphicsMachine();
  Place(c.solids);
  Drop drop = c.drop;
  Pixel(drop.x, drop.y) = drop.colour;  // its pixel from the step before
  ScriptedRandom random(c.answers);
  MoveRainDrop(drop);
  EXPECT_EQ(random.asked, c.asked);
  EXPECT_EQ(drop.x, c.x);
  EXPECT_EQ(drop.y, c.y);
  EXPECT_EQ(drop.stuck, c.resting);
  EXPECT_EQ(drop.prevX, c.x);
  EXPECT_EQ(drop.prevY, c.y);
  EXPECT_EQ(Pixel(c.x, c.y), c.resting ? 8 : 3) << "at rest the pixel turns solid";
  EXPECT_EQ(Pixel(c.drop.x, c.drop.y), 0);
}

// Random(3) answers 1 (no sway) unless a case says otherwise; column 10 lies
// outside both bands.
INSTANTIATE_TEST_SUITE_P(
    Clauses, RainRest,
    ::testing::Values(
        RestCase{"below", Falling(10, 50), {{10, 52}}, {1}, {3}, 10, 51, true},
        RestCase{"nothing", Falling(10, 50), {{11, 52}, {9, 51}}, {1}, {3}, 10, 51, false},
        RestCase{"right", Falling(10, 50), {{11, 51}, {11, 52}}, {1, 1}, {3, 40}, 10, 51, true},
        RestCase{"right declined",
                 Falling(10, 50),
                 {{11, 51}, {11, 52}},
                 {1, 0},
                 {3, 40},
                 10,
                 51,
                 false},
        RestCase{"right half, left",
                 Falling(10, 50),
                 {{11, 51}, {9, 51}, {9, 52}},
                 {1, 1},
                 {3, 40},
                 10,
                 51,
                 true},
        RestCase{"right declined, left",
                 Falling(10, 50),
                 {{11, 51}, {11, 52}, {9, 51}, {9, 52}},
                 {1, 0, 1},
                 {3, 40, 40},
                 10,
                 51,
                 true},
        RestCase{"both declined",
                 Falling(10, 50),
                 {{11, 51}, {11, 52}, {9, 51}, {9, 52}},
                 {1, 0, 0},
                 {3, 40, 40},
                 10,
                 51,
                 false},
        // At column 319 the right clause fails before its draw.
        RestCase{
            "right at 319", Falling(319, 50), {{320, 51}, {320, 52}}, {1}, {3}, 319, 51, false},
        // Row 197 is the floor whatever lies below.
        RestCase{"floor", Falling(10, 196), {}, {1}, {3}, 10, 197, true},
        // Swaying into an occupied pixel falls straight down instead.
        RestCase{"blocked sway", Falling(10, 50), {{11, 51}}, {2}, {3}, 10, 51, false},
        // Column 320 is pixel 0 of the next row: the drop draws there, its
        // right-hand tests read pixel 1 of rows y + 1 and y + 2 and fail on
        // the column, its left-hand tests read pixel 319 of rows y and y + 1.
        RestCase{"clamp right, left",
                 Falling(320, 50),
                 {{321, 51}, {321, 52}, {319, 51}, {319, 52}},
                 {2, 1},
                 {3, 40},
                 320,
                 51,
                 true},
        RestCase{"clamp right, below", Falling(320, 50), {{0, 53}}, {2}, {3}, 320, 51, true},
        RestCase{"clamp left", Falling(1, 50), {}, {0}, {3}, 1, 51, false}),
    testsupport::CaseName<RestCase>);

struct BandCase {
  const char* name;
  std::int16_t x, y;  // before the step
  Draws answers;      // Random(3) first
  Draws asked;
  std::int16_t after;
};

class RainBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(RainBands, PushOutwardsNearTheTopAndInwardsBelow) {
  const BandCase& c = GetParam();
  FreshGraphicsMachine();
  Drop drop = Falling(c.x, c.y);
  ScriptedRandom random(c.answers);
  MoveRainDrop(drop);
  EXPECT_EQ(random.asked, c.asked);
  EXPECT_EQ(drop.x, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Pushes, RainBands,
    ::testing::Values(BandCase{"thrown left", 100, 10, {1, 1, 7}, {3, 2, 10}, 93},
                      BandCase{"both factors drawn", 100, 10, {1, 0, 7}, {3, 2, 10}, 100},
                      BandCase{"row 24 still throws", 100, 23, {1, 1, 9}, {3, 2, 10}, 91},
                      BandCase{"row 25 pulls right", 100, 24, {1, 1, 3, 1}, {3, 2, 4, 2}, 103},
                      BandCase{"thrown right", 200, 10, {1, 1, 9}, {3, 2, 10}, 209},
                      BandCase{"pulled left", 200, 100, {1, 1, 2, 1}, {3, 2, 4, 2}, 198},
                      BandCase{"the middle column", 160, 10, {1}, {3}, 160},
                      BandCase{"swayed out of the band", 26, 10, {0}, {3}, 25},
                      BandCase{"swayed into it", 25, 10, {2, 1, 1}, {3, 2, 10}, 25},
                      BandCase{"right band edge unswayed", 295, 10, {1}, {3}, 295},
                      BandCase{"right band edge swayed", 295, 10, {0, 1, 1}, {3, 2, 10}, 295},
                      BandCase{"pulled from the left band into the right one and back",
                               158,
                               100,
                               {2, 1, 3, 1, 1, 2, 1},
                               {3, 2, 4, 2, 2, 4, 2},
                               160}),
    testsupport::CaseName<BandCase>);

TEST(RainSpawn, FreeColumnSpawnsAndStepsAtOnce) {
  FreshGraphicsMachine();
  Drop& drop = Drops[1];
  ScriptedRandom random({99, 2, 1, 0, 0});
  MoveRainDrop(drop);
  EXPECT_EQ(random.asked, (Draws{320, 5, 3, 2, 10}));
  EXPECT_FALSE(drop.stuck);
  EXPECT_EQ(drop.x, 100);
  EXPECT_EQ(drop.y, 1);
  EXPECT_EQ(Pixel(100, 1), 3);
  EXPECT_EQ(spawnAttempts, 1);
}

// Row 1 taken everywhere but column 51: the 350th attempt kills the drop even
// though it draws that free column; from then on its turn only idles.
TEST(RainSpawn, TheThreeHundredFiftiethAttemptKills) {
  struct Case {
    int freeAttempt;
    bool dies;
  };
  for (const Case c : {Case{349, false}, Case{350, true}}) {
    FreshGraphicsMachine();
    for (int x = 0; x < 320; ++x) Pixel(x, 1) = 7;
    Pixel(51, 1) = 0;
    int attempt = 0;
    ScriptedRandom random([&](std::uint16_t n) -> std::uint16_t {
      if (n == 320) return ++attempt == c.freeAttempt ? 50 : 0;
      return n == 5 ? 1 : 0;
    });
    Drop& drop = Drops[2];
    MoveRainDrop(drop);
    EXPECT_EQ(attempt, c.freeAttempt);
    EXPECT_EQ(spawnAttempts, c.freeAttempt);
    EXPECT_EQ(drop.colour == DeadColour, c.dies);
    EXPECT_EQ(drop.stuck, c.dies);
    EXPECT_EQ(Pixel(51, 1), c.dies ? 0 : 2);
    if (!c.dies) continue;
    const auto frame = pc::machine.frame;
    random.asked.clear();
    MoveRainDrop(drop);
    EXPECT_EQ(random.asked, Draws(20, 50));
    EXPECT_TRUE(SameFrame(pc::machine.frame, frame, "after the dead drop's move"));
  }
}

TEST(RainSpawn, FullTopRowKillsEveryRestingDrop) {
  FreshGraphicsMachine();
  for (int x = 0; x <= 320; ++x) Pixel(x, 1) = 7;
  RainFrame();
  for (const Drop& drop : Drops) EXPECT_EQ(drop.colour, DeadColour);
}

TEST(Rain, DropsWearChannelsIntoPassableGround) {
  FreshGraphicsMachine();
  Pixel(10, 51) = 4;
  Drop drop = Falling(10, 50);
  Pixel(10, 50) = drop.colour;
  ScriptedRandom random({1, 1});
  MoveRainDrop(drop);
  EXPECT_EQ(Pixel(10, 51), drop.colour);
  MoveRainDrop(drop);
  EXPECT_EQ(Pixel(10, 51), 0);
  EXPECT_EQ(Pixel(10, 52), drop.colour);
}

TEST(Rain, EndsAfterTheFrameThatFindsAKey) {
  FreshGraphicsMachine();
  pc::testing::PressKey();
  RunRain();
  for (const Drop& drop : Drops) {
    EXPECT_FALSE(drop.stuck);
    EXPECT_EQ(drop.y, 1);
  }
  EXPECT_EQ(pc::machine.keys.Count(), 1);
}

// ---- Single drips -------------------------------------------------------------

struct Painted {
  int x, y;
  std::uint8_t colour;
};

struct DripCase {
  const char* name;
  Drop drop;  // colour 3 when falling
  std::vector<Painted> pixels;
  Draws answers;
  Draws asked;
  std::int16_t x, y;
  bool resting;
};

class SingleDrip : public ::testing::TestWithParam<DripCase> {};

// A single drip at rest keeps its colour, and only the pixel straight below
// (or the floor) stops it: no sideways clauses, no Random(40).
TEST_P(SingleDrip, StepsAndRests) {
  const DripCase& c = GetParam();
  FreshGraphicsMachine();
  for (const Painted& p : c.pixels) Pixel(p.x, p.y) = p.colour;
  Drop drop = c.drop;
  ScriptedRandom random(c.answers);
  MoveSingleDrip(drop);
  EXPECT_EQ(random.asked, c.asked);
  EXPECT_EQ(drop.x, c.x);
  EXPECT_EQ(drop.y, c.y);
  EXPECT_EQ(drop.stuck, c.resting);
  EXPECT_EQ(Pixel(c.x, c.y), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SingleDrip,
    ::testing::Values(
        // Spawned at column 0 and swayed to -1: reads pixel 319 of row 0 and
        // is clamped to column 1.
        DripCase{"spawn at 0", Drop{0, 0, 0, 0, true, 0}, {}, {0, 2, 0}, {320, 5, 3}, 1, 1, false},
        DripCase{"below", Falling(50, 99), {{50, 101, 7}}, {1}, {3}, 50, 100, true},
        DripCase{"no sideways",
                 Falling(50, 99),
                 {{51, 100, 7}, {51, 101, 7}, {49, 100, 7}, {49, 101, 7}},
                 {1},
                 {3},
                 50,
                 100,
                 false},
        DripCase{"floor", Falling(50, 196), {}, {1}, {3}, 50, 197, true},
        // Onto an earlier drip at rest: overwrites it, rests in its place.
        DripCase{"earlier drip",
                 Falling(50, 99),
                 {{50, 100, 2}, {50, 101, 7}},
                 {1},
                 {3},
                 50,
                 100,
                 true}),
    testsupport::CaseName<DripCase>);

TEST(SingleDrips, AWaitingKeyStopsThemBeforeTheFirstStep) {
  FreshGraphicsMachine();
  pc::testing::PressKey();
  const auto frame = pc::machine.frame;
  EXPECT_TRUE(RunSingleDrips());
  EXPECT_EQ(dripCount, 0);
  EXPECT_TRUE(SameFrame(pc::machine.frame, frame, "after the waiting key"));
  EXPECT_EQ(pc::machine.keys.Count(), 1);
}

// On an empty screen each drip falls to the floor (197 steps); the fifth
// is spawned, steps once and the phase ends with it in flight.
TEST(SingleDrips, FiveDripsThenTheFifthInFlight) {
  FreshGraphicsMachine();
  ScriptedRandom random([](std::uint16_t n) -> std::uint16_t {
    return n == 320 ? 7 : n == 5 ? 2 : 1;  // column 7, colour 3, no sway
  });
  EXPECT_FALSE(RunSingleDrips());
  EXPECT_EQ(dripCount, 5);
  EXPECT_FALSE(Drops[0].stuck);
  EXPECT_EQ(Drops[0].y, 1);
  EXPECT_EQ(random.asked.size(), 5 * 2 + 4 * 197 + 1);
  // The four drips came to rest on the floor, one over the other, passable.
  Frame expected{};
  expected[320 * 197 + 7] = 3;
  expected[320 * 1 + 7] = 3;
  EXPECT_TRUE(SameFrame(pc::machine.frame, expected, "after five drips"));
}

TEST(SingleDrips, AKeyDuringThePhaseEndsIt) {
  FreshGraphicsMachine();
  pc::testing::PressKeyAt(pc::machine.time + 1'000'000'000);
  EXPECT_TRUE(RunSingleDrips());
  EXPECT_EQ(dripCount, 1);    // a fall from row 1 to the floor takes several seconds
  EXPECT_GT(Drops[0].y, 10);  // still in flight when the key stopped it
  EXPECT_LT(Drops[0].y, 197);
  EXPECT_EQ(pc::machine.keys.Count(), 1);
}

}  // namespace
}  // namespace memorial::test
