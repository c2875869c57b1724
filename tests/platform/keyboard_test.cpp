#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/rewind.h"
#include "platform/session.h"
#include "platform/testing.h"

namespace {

TEST(Keyboard, WaitingTestNeverConsumesAndReadReturnsAtOnce) {
  pc::testing::ResetMachine();
  pc::testing::PressKey(0x1E61);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(pc::KeyWaiting());
  const std::int64_t before = pc::machine.time;
  EXPECT_EQ(pc::ReadKey(), 0x1E61);
  EXPECT_EQ(pc::machine.time - before, pc::clock.cost[static_cast<int>(pc::Service::kKeyRead)]);
  EXPECT_FALSE(pc::KeyWaiting());
}

TEST(Keyboard, BufferHoldsFifteenKeystrokesInOrder) {
  pc::testing::ResetMachine();
  for (std::uint16_t key = 1; key <= 16; ++key) pc::testing::PressKey(key);
  EXPECT_EQ(pc::machine.keys.Count(), 15);
  for (std::uint16_t key = 1; key <= 15; ++key) EXPECT_EQ(pc::ReadKey(), key);
  EXPECT_FALSE(pc::KeyWaiting());
}

TEST(Keyboard, ReadWaitsForAScriptedKeystroke) {
  pc::testing::ResetMachine();
  pc::testing::PressKeyAt(250'000'000);
  EXPECT_FALSE(pc::KeyWaiting());
  EXPECT_EQ(pc::ReadKey(), 0x3920);
  EXPECT_GE(pc::machine.time, 250'000'000);
  EXPECT_LT(pc::machine.time, 250'100'000);
}

// A display whose person types `typed[n]` at its n-th look for keys, and
// which counts the refresh periods it idles through.
class Typist final : public pc::Display {
 public:
  explicit Typist(std::vector<std::vector<std::uint16_t>> typed) : typed_(std::move(typed)) {}
  void Show(const pc::Machine&) override {}
  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    if (looks_ < typed_.size()) keys = typed_[looks_];
    ++looks_;
  }
  void Idle(const pc::Machine&) override { ++idled; }
  int idled = 0;

 private:
  std::vector<std::vector<std::uint16_t>> typed_;
  std::size_t looks_ = 0;
};

// Pause stops the machine between two refreshes: no emulated time passes
// until the next key, which only resumes it; the speed keys act at once.
TEST(Keyboard, PauseHoldsTheMachineUntilTheNextKeyWhichItSwallows) {
  pc::testing::ResetMachine();
  Typist typist({{}, {pc::kPauseKey}, {}, {}, {pc::kFasterKey}, {}, {0x1E61, 0x3062}});
  pc::session.display = &typist;
  pc::Delay(20);  // through refresh 1
  const std::int64_t refreshes = pc::machine.refreshes;
  pc::Delay(20);  // refresh 2 is paused until the typing of 'a'; 'b' then goes in
  pc::session.display = nullptr;
  EXPECT_EQ(typist.idled, 5);
  EXPECT_FALSE(pc::clock.paused);
  EXPECT_EQ(pc::clock.speedPercent, 200);
  EXPECT_EQ(pc::machine.refreshes, refreshes + 1);
  EXPECT_EQ(pc::machine.keys.Count(), 1);
  EXPECT_EQ(pc::ReadKey(), 0x3062);
  EXPECT_EQ(pc::session.keyLog.size(), 1u);
  pc::SetSpeed(100);
}

// Keys typed after a seek key in the same refresh go with the run the seek
// leaves: none of them enters.
TEST(Keyboard, KeysTypedAfterASeekKeyInOneRefreshDoNotEnter) {
  pc::testing::ResetMachine();
  Typist typist({{}, {pc::kSeekBackKey, 0x1E61, 0x3062}});
  pc::session.display = &typist;
  pc::Delay(40);
  pc::session.display = nullptr;
  EXPECT_TRUE(pc::SeekAsked());
  EXPECT_FALSE(pc::KeyWaiting());
  EXPECT_TRUE(pc::session.keyLog.empty()) << pc::session.keyLog.size() << " keys entered";
  pc::testing::ResetMachine();
}

// A run that checks its keys takes the machine's checksum once for the
// keys that enter at one instant, however many: each of them is named by
// the machine just after the last of them entered.
TEST(Keyboard, KeysOfOneInstantShareOneChecksum) {
  pc::testing::ResetMachine();
  pc::session.checksumsAtKeys = true;
  for (int i = 0; i < 3; ++i) pc::testing::PressKeyAt(250'000'000);
  pc::testing::PressKeyAt(500'000'000);
  pc::Delay(600);
  const std::vector<std::uint32_t>& checks = pc::session.keyChecksums;
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_EQ(checks[0], checks[2]);
  EXPECT_EQ(checks[1], checks[2]);
  EXPECT_NE(checks[2], checks[3]);
  pc::session.checksumsAtKeys = false;
}

TEST(Keyboard, SpeedKeysStepFromAQuarterToEightTimes) {
  const struct {
    int from, direction, to;
  } cases[] = {{100, 1, 200},  {100, -1, 50}, {25, -1, 25}, {800, 1, 800},  {137, 1, 200},
               {137, -1, 100}, {5, -1, 5},    {5, 1, 25},   {2000, -1, 800}};
  for (const auto& c : cases) {
    EXPECT_EQ(pc::SpeedStep(c.from, c.direction), c.to) << c.from << " " << c.direction;
  }
}

}  // namespace
