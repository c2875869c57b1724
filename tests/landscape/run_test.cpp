// A whole headless run of the built program on the fixture map: the end of
// the morph and the flight, pass by pass, against pictures computed here
// from the rules of the relief, then the closing page and the keys.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "landscape/tables.h"
#include "platform/clock.h"
#include "tests/landscape/fixture.h"
#include "tests/support/pictures.h"

namespace landscape {
namespace {

namespace fs = std::filesystem;

using Frame = std::array<std::uint8_t, pc::kFrameSize>;
using Dac = std::array<std::uint8_t, 768>;

// Step t of the intro's fade from the grey ramp to BasePalette.
Dac Fade(int t) {
  Dac dac{};
  for (int i = 0; i < 768; ++i) {
    const int grey = i / 3 / 4;
    dac[i] = static_cast<std::uint8_t>(grey + (BasePalette[i] - grey) * t / 100);
  }
  return dac;
}

// The picture as the relief's rules draw it, one pass after another.
class Reference {
 public:
  Reference(const test::Map& map, const Frame& start) : map_(map), frame_(start) {}

  // Morph step 100 after step 99: every point from 99/100 of its way to its
  // relief position of window (0, 0), near rows first.
  void EndMorph() {
    for (int r = 1; r <= 40; ++r) {
      for (int c = 1; c <= 40; ++c) {
        const test::Position relief = test::Project(r, c, map_[r * 320 + c]);
        const test::Position drawn{c + (relief.x - c) * 99 / 100, r + (relief.y - r) * 99 / 100};
        frame_[drawn.Offset()] = 0;
        frame_[relief.Offset()] = map_[r * 320 + c];
        last_[r][c] = relief.Offset();
      }
    }
  }

  // A flight pass: far rows first, each point erasing its own last pixel.
  void Pass(int left, int top) {
    for (int row = 40; row >= 1; --row) {
      for (int column = 1; column <= 40; ++column) {
        const std::uint8_t height = map_[(top + row) * 320 + left + column];
        const test::Position at = test::Project(row, column, height);
        if (drawnThisPass_[last_[row][column]] && frame_[last_[row][column]] != 0) ++holes_;
        frame_[last_[row][column]] = 0;
        last_[row][column] = at.Offset();
        frame_[at.Offset()] = height;
        drawnThisPass_[at.Offset()] = true;
      }
    }
    drawnThisPass_ = {};
  }

  const Frame& frame() const { return frame_; }
  int holes() const { return holes_; }

 private:
  const test::Map& map_;
  Frame frame_;
  std::array<std::array<int, 41>, 41> last_{};
  std::array<bool, pc::kFrameSize> drawnThisPass_{};
  int holes_ = 0;
};

std::string StateName(std::int64_t refresh) {
  char name[32];
  std::snprintf(name, sizeof name, "f%06lld.state", static_cast<long long>(refresh));
  return name;
}

// The refresh that shows the fade's last step: from any snapshot taken
// during the morph, whose palette tells its step.
std::int64_t FadeEndRefresh(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".state" || entry.path().filename().string()[0] != 'f')
      continue;
    const host::Snapshot snapshot = test::ReadState(entry.path());
    for (int t = 2; t < 100; ++t)  // step 1 still equals the grey ramp
      if (snapshot.dac == Fade(t)) return snapshot.refreshes + 100 - t;
  }
  return -1;
}

TEST(WholeRun, FlightPicturesPassByPassThenThePageAndTheKeys) {
  const test::Map map = test::FixtureMap();
  test::TempDir dir;
  test::WriteFile(dir.path() / "LANDSCAP.DTA", map);

  const testsupport::Result probe = test::RunLandscape(
      dir.path(), "--seed=1 --timeout=10 --snapshot-dir=probe --snapshot-every=40");
  ASSERT_EQ(probe.status, 124) << probe.err;
  const std::int64_t fadeEnd = FadeEndRefresh(dir.path() / "probe");
  ASSERT_GT(fadeEnd, 0) << "no snapshot during the morph";
  // 279 wiped columns, 101 morph steps, two pauses of 1.5 s and the copy:
  // 8.475 s.
  EXPECT_EQ(fadeEnd, 594);

  // Three keys just before the refresh that shows pass kPasses.
  constexpr int kPasses = 40;
  const double keyAt = static_cast<double>(pc::PeriodStart(fadeEnd + kPasses) - 1000000) / 1e9;
  char keys[96];
  std::snprintf(keys, sizeof keys, "--keys=%.9f,%.9f,%.9f", keyAt, keyAt, keyAt);
  std::string at = "--snapshot-at=";
  for (int k = 0; k <= kPasses + 1; ++k) at += (k ? ",f" : "f") + std::to_string(fadeEnd + k);
  const testsupport::Result run = test::RunLandscape(
      dir.path(), std::string("--seed=1 --timeout=30 ") + keys + " --snapshot-dir=run " + at);
  ASSERT_EQ(run.status, 0) << run.err;

  const host::Snapshot fadeEndShown = test::ReadState(dir.path() / "run" / StateName(fadeEnd));
  ASSERT_EQ(fadeEndShown.dac, BasePalette);
  Reference reference(map, fadeEndShown.frame);
  reference.EndMorph();
  int left = 1, top = 1, driftX = 1, driftY = 1;
  for (int k = 1; k <= kPasses; ++k) {
    SCOPED_TRACE(::testing::Message() << "flight pass " << k);
    top += driftY;
    left += driftX;
    if (top == 159) driftY = -1;
    if (left == 279) driftX = -1;
    if (top == 1) driftY = 1;
    if (left == 1) driftX = 1;
    reference.Pass(left, top);
    const host::Snapshot pass = test::ReadState(dir.path() / "run" / StateName(fadeEnd + k));
    EXPECT_EQ(pass.dac, BasePalette);
    ASSERT_TRUE(testsupport::SameFrame(pass.frame, reference.frame(),
                                       "flight pass " + std::to_string(k), BasePalette));
  }
  EXPECT_GT(reference.holes(), 0) << "the fixture should make points cover one another";
  // The flight has ended: the finale draws its tag below the relief.
  const host::Snapshot after =
      test::ReadState(dir.path() / "run" / StateName(fadeEnd + kPasses + 1));
  EXPECT_TRUE(after.frame != reference.frame()) << "no tag below the relief after the flight";

  const host::Snapshot end = test::ReadState(dir.path() / "run" / "exit.state");
  EXPECT_EQ(end.mode, pc::kTextMode);
  EXPECT_EQ(test::TextRow(end.text, 12), "Now you know the facts of life....");
  EXPECT_EQ(end.cursorRow, 16);
  EXPECT_EQ(end.keysWaiting, 2);
}

// The fastest machines still charge every service at least a nanosecond,
// and run to their time-out like any other.
TEST(WholeRun, FastestSpeedsRunToTheTimeOut) {
  const test::TempDir dir;
  test::WriteFile(dir.path() / "LANDSCAP.DTA", test::FixtureMap());
  for (const std::string speed : {"40000", "100000"}) {
    const testsupport::Result run =
        test::RunLandscape(dir.path(), "--seed=1 --timeout=3 --speed=" + speed);
    EXPECT_EQ(run.status, 124) << "--speed=" << speed << ": " << run.err;
  }
}

}  // namespace
}  // namespace landscape
