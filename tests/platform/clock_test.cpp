#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/session.h"
#include "platform/testing.h"

namespace {

TEST(Clock, RefreshScheduleIs800By449PixelClocks) {
  EXPECT_EQ(pc::PeriodStart(1), 14268123);  // 14.2681 ms
  EXPECT_EQ(pc::RetraceStart(1), 14268123 - 63600);
  EXPECT_EQ(pc::PeriodStart(1007), 14368000000);  // exact after 1007 periods
}

// A run shown from a time starts with the first retrace at or after it.
TEST(Clock, ShownFromTheFirstRetraceAtOrAfterATime) {
  const std::int64_t first = pc::RetraceStart(1), second = pc::RetraceStart(2);
  const struct {
    std::int64_t time, shown;
  } cases[] = {
      {0, 0},
      {1, first},
      {first, first},
      {first + 1, second},
      {second, second},
      {pc::RetraceStart(1007) - 1, pc::RetraceStart(1007)},
      {pc::kLongestRun, pc::RetraceStart(pc::kLongestRunRefreshes + 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::FirstRetraceFrom(c.time), c.shown) << c.time;
}

// A snapshot at T seconds is refresh n, the first whose retrace starts at
// or after T.
TEST(Clock, FirstRefreshFromATime) {
  const struct {
    std::int64_t time, refresh;
  } cases[] = {
      {0, 1},
      {pc::RetraceStart(1), 1},
      {pc::RetraceStart(1) + 1, 2},
      {pc::RetraceStart(1007) - 1, 1007},
      {pc::RetraceStart(1007), 1007},
      {10'000'000'000, 701},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::FirstRefreshFrom(c.time), c.refresh) << c.time;
}

TEST(Clock, RetraceBitIsSetForTheLast63Point6MicrosecondsOfEachPeriod) {
  const struct {
    std::int64_t time;
    bool set;
  } cases[] = {
      {0, false},
      {pc::RetraceStart(1) - 1, false},
      {pc::RetraceStart(1), true},
      {pc::PeriodStart(1) - 1, true},
      {pc::PeriodStart(1), false},
      {pc::RetraceStart(700), true},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::InRetrace(c.time), c.set) << c.time;
}

// The two busy waits of a retrace wait, as a program writes them.
void WaitRetrace() {
  while ((pc::In(pc::kInputStatus) & pc::kRetraceBit) == 0) {
  }
  while ((pc::In(pc::kInputStatus) & pc::kRetraceBit) != 0) {
  }
}

TEST(Clock, RetraceWaitEndsWherePollingOneByOneWould) {
  pc::testing::ResetMachine();
  pc::Delay(3);  // start somewhere inside a period
  const std::int64_t cost = pc::clock.cost[static_cast<int>(pc::Service::kPortIn)];
  std::int64_t expected = pc::machine.time;
  do expected += cost;
  while (!pc::InRetrace(expected));
  do expected += cost;
  while (pc::InRetrace(expected));

  WaitRetrace();
  EXPECT_EQ(pc::machine.time, expected);
  EXPECT_EQ(pc::machine.refreshes, 1);
}

TEST(Clock, EachRetraceWaitReturnsOncePerRefresh) {
  pc::testing::ResetMachine();
  for (int n = 1; n <= 5; ++n) {
    WaitRetrace();
    EXPECT_EQ(pc::machine.refreshes, n);
    EXPECT_GE(pc::machine.time, pc::PeriodStart(n));
    EXPECT_LT(pc::machine.time, pc::PeriodStart(n) + 2000);
  }
}

TEST(Clock, DelayPassesEveryRetraceOnTheWay) {
  pc::testing::ResetMachine();
  pc::Delay(1500);
  EXPECT_EQ(pc::machine.time, 1'500'000'000);
  EXPECT_EQ(pc::machine.refreshes, 105);  // retrace 106 starts at 1.5124 s
}

// A run left waiting ends where the clock ends, as a timed-out one does,
// whatever it waits in and at whatever speed, the last refresh shown.
TEST(Clock, RunEndsAtTheLongestRunTheClockHolds) {
  const struct {
    const char* wait;
    int speedPercent;
    void (*run)();
  } cases[] = {
      {"key", 100, [] { pc::ReadKey(); }},
      {"key", 1, [] { pc::ReadKey(); }},
      {"retraces", 100,
       [] {
         for (;;) WaitRetrace();
       }},
      {"retraces", 1,
       [] {
         for (;;) WaitRetrace();
       }},
      {"delays", 100,
       [] {
         for (;;) pc::Delay(700);
       }},
  };
  for (const auto& c : cases) {
    pc::testing::ResetMachine();
    pc::SetSpeed(c.speedPercent);
    pc::testing::MoveClockTo(pc::kLongestRun - 500'000'000);
    int status = 0;
    try {
      c.run();
    } catch (const pc::EndOfRun& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 124) << c.wait << " at " << c.speedPercent << "%";
    EXPECT_EQ(pc::machine.time, pc::kLongestRun) << c.wait << " at " << c.speedPercent << "%";
    EXPECT_EQ(pc::machine.refreshes, pc::kLongestRunRefreshes)
        << c.wait << " at " << c.speedPercent << "%";
  }
  pc::SetSpeed(100);
}

TEST(Clock, SpeedScalesEveryCost) {
  pc::SetSpeed(100);
  const std::int64_t normal = pc::clock.cost[static_cast<int>(pc::Service::kPixelRead)];
  pc::SetSpeed(200);
  EXPECT_EQ(pc::clock.cost[static_cast<int>(pc::Service::kPixelRead)], normal / 2);
  pc::SetSpeed(100);
}

TEST(Clock, HeldToAHostClockUntilMoreThanTwoRefreshesBehind) {
  constexpr std::int64_t kStart = 1000;
  constexpr std::int64_t kEmulated = 5'000'000;
  constexpr std::int64_t kDue = kStart + kEmulated;
  const std::int64_t late = 2 * pc::PeriodStart(1);
  const struct {
    std::int64_t now;
    std::int64_t start;
  } cases[] = {
      {kDue, kStart},                        // on time
      {kDue - 300, kStart},                  // ahead: the caller sleeps
      {kDue + late, kStart},                 // two refreshes behind: it catches up
      {kDue + late + 1, kStart + late + 1},  // more: time 0 moves so that it is due now
  };
  for (const auto& c : cases) EXPECT_EQ(pc::PacedStart(kStart, c.now, kEmulated), c.start) << c.now;
}

}  // namespace
