#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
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

}  // namespace
