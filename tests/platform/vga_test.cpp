// The VGA's memory as a refresh shows it.
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/pc.h"
#include "platform/session.h"
#include "platform/testing.h"
#include "tests/support/pictures.h"

namespace {

// Counts, at every refresh, the frame-buffer bytes that hold `colour`.
class CountColour final : public pc::Observer {
 public:
  explicit CountColour(std::uint8_t colour) : colour_(colour) {}
  void Refresh(const pc::Machine& state) override {
    seen.push_back({state.refreshes, std::count(state.frame.begin(), state.frame.end(), colour_)});
  }
  struct Seen {
    std::int64_t refresh;
    std::ptrdiff_t count;
  };
  std::vector<Seen> seen;

 private:
  std::uint8_t colour_;
};

// A block copy takes a quarter microsecond a byte: a refresh during it
// shows the bytes copied so far and the rest as they were.
TEST(Vga, ARefreshDuringABlockCopyShowsThePartCopiedSoFar) {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kGraphicsMode);
  CountColour watch(0xAA);
  pc::session.observers.push_back(&watch);
  const std::vector<std::uint8_t> source(pc::kFrameSize, 0xAA);
  const std::int64_t start = pc::machine.time;
  const std::int64_t cost = pc::clock.cost[static_cast<int>(pc::Service::kFrameCopy)];
  pc::CopyToFrame(source.data(), source.size());
  pc::session.observers.clear();

  EXPECT_EQ(pc::machine.time, start + cost * 64000);
  EXPECT_TRUE(testsupport::SameFrame(pc::machine.frame, source, "the copied frame"));
  ASSERT_FALSE(watch.seen.empty());  // 16 ms of copying spans a refresh
  for (const CountColour::Seen& seen : watch.seen) {
    EXPECT_EQ(seen.count, (pc::RetraceStart(seen.refresh) - start) / cost) << seen.refresh;
  }
}

// A colour register holds 6 bits a component: the DAC drops the top two.
TEST(Vga, ColourRegistersKeepSixBits) {
  pc::testing::ResetMachine();
  pc::Out(pc::kDacWriteIndex, 7);
  const std::uint8_t written[] = {0xFF, 0x40, 0x7F, 0x3F, 0xC1, 0x80};
  for (const std::uint8_t value : written) pc::Out(pc::kDacData, value);
  const std::uint8_t kept[] = {63, 0, 63, 63, 1, 0};
  EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), pc::machine.dac.begin() + 7 * 3));
}

// A mode switch loads the default colour registers, as the BIOS does: the
// palette a program set in one mode is gone in the next.
TEST(Vga, AModeSwitchLoadsTheDefaultColours) {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kGraphicsMode);
  pc::Out(pc::kDacWriteIndex, 1);
  for (int i = 0; i < 3; ++i) pc::Out(pc::kDacData, 63);
  pc::SetVideoMode(pc::kTextMode);
  EXPECT_TRUE(pc::machine.dac == pc::kDefaultDac)
      << "colour 1 is " << int{pc::machine.dac[3]} << ", " << int{pc::machine.dac[4]} << ", "
      << int{pc::machine.dac[5]};
}

// The read-pixel service works on a 16-bit offset: a column or row past the
// picture wraps around the segment into it.
TEST(Vga, ReadPixelOffsetWrapsAt16Bits) {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kGraphicsMode);
  for (std::size_t i = 0; i < pc::kFrameSize; ++i)
    pc::machine.frame[i] = static_cast<std::uint8_t>(i % 251 + 1);
  const struct {
    std::uint16_t column, row;
    std::size_t offset;  // into the frame; kFrameSize: past it, read as 0
  } cases[] = {
      {319, 0, 319},
      {320, 0, 320},                // row 1's first pixel
      {0xFFFF, 1, 319},             // column -1 of row 1: row 0's last
      {0, 205, 205 * 320 - 65536},  // 65600 wraps to 64
      {0xFFFF, 0, pc::kFrameSize},  // 65535
      {0, 200, pc::kFrameSize},     // 64000
  };
  for (const auto& c : cases) {
    const std::uint8_t expected = c.offset < pc::kFrameSize ? pc::machine.frame[c.offset] : 0;
    EXPECT_EQ(pc::ReadPixel(c.column, c.row), expected) << c.column << ", " << c.row;
  }
}

}  // namespace
