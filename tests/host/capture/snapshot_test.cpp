#include "platform/host/capture/snapshot.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Snapshot, RoundTripKeepsEveryFieldAtItsDocumentedOffset) {
  host::Snapshot s;
  std::mt19937 random(7);
  for (auto& b : s.frame) b = static_cast<std::uint8_t>(random());
  for (auto& b : s.dac) b = static_cast<std::uint8_t>(random() & 63);
  for (auto& b : s.text) b = static_cast<std::uint8_t>(random());
  s.mode = 0x13;
  s.cursorColumn = 11;
  s.cursorRow = 3;
  s.keysWaiting = 2;
  s.time = 0x0102030405060708;
  s.refreshes = 1234;

  const std::vector<std::uint8_t> bytes = host::EncodeSnapshot(s);
  ASSERT_EQ(bytes.size(), 68796u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PCST");
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 1);
  EXPECT_EQ(bytes[6], 0x13);
  EXPECT_EQ(bytes[7], 11);
  EXPECT_EQ(bytes[8], 3);
  EXPECT_EQ(bytes[9], 2);
  EXPECT_EQ(bytes[10] | bytes[11], 0);
  EXPECT_EQ(bytes[12], 0x08);
  EXPECT_EQ(bytes[19], 0x01);
  EXPECT_EQ(bytes[20] | bytes[21] << 8, 1234);
  EXPECT_EQ(bytes[28 + 777], s.frame[777]);
  EXPECT_EQ(bytes[64028 + 5], s.dac[5]);
  EXPECT_EQ(bytes[64796 + 3999], s.text[3999]);

  const auto back = host::DecodeSnapshot(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(host::EncodeSnapshot(*back), bytes);
}

TEST(Snapshot, WrongSizeOrMagicIsRefused) {
  std::vector<std::uint8_t> bytes = host::EncodeSnapshot(host::Snapshot{});
  bytes[0] = 'X';
  EXPECT_FALSE(host::DecodeSnapshot(bytes));
  bytes[0] = 'P';
  bytes.pop_back();
  EXPECT_FALSE(host::DecodeSnapshot(bytes));
}

}  // namespace
