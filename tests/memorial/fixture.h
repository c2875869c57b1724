// Shared helpers of the memorial tests: a fresh machine in the graphics
// mode, direct pixel access, the picture the parade leaves, and a scripted
// random source that records every draw asked for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "memorial/memorial.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "tests/support/pictures.h"
#include "tests/support/screen.h"

namespace memorial::test {

inline std::uint8_t& Pixel(int x, int y) {
  return pc::machine.frame[static_cast<std::size_t>(320 * y + x)];
}

inline std::uint8_t Attribute(int column, int row) {
  return pc::machine.text[static_cast<std::size_t>(pc::TextOffset(column, row) + 1)];
}

using testsupport::SameFrame;
using testsupport::TextRow;

using Frame = std::array<std::uint8_t, pc::kFrameSize>;

// What the whole parade leaves: every row black (colour 22) but the last,
// which is `lastRow`.
inline Frame ParadeEnd(std::span<const std::uint8_t, 320> lastRow) {
  Frame frame;
  std::fill(frame.begin(), frame.end() - 320, std::uint8_t{22});
  std::copy(lastRow.begin(), lastRow.end(), frame.end() - 320);
  return frame;
}

// Random(n) answers from a script, in order; `asked` keeps every n.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::vector<std::uint16_t> answers = {}) : answers_(std::move(answers)) {
    pc::testing::SetRandomSource([this](std::uint16_t n) { return Answer(n); });
  }
  // Answers by a rule instead of a list.
  explicit ScriptedRandom(std::function<std::uint16_t(std::uint16_t)> rule)
      : rule_(std::move(rule)) {
    pc::testing::SetRandomSource([this](std::uint16_t n) { return Answer(n); });
  }
  ~ScriptedRandom() { pc::testing::SetRandomSource({}); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  std::vector<std::uint16_t> asked;

 private:
  std::uint16_t Answer(std::uint16_t n) {
    asked.push_back(n);
    if (rule_) return rule_(n);
    if (next_ >= answers_.size()) {
      ADD_FAILURE() << "Random(" << n << ") drawn beyond the script";
      return 0;
    }
    const std::uint16_t answer = answers_[next_++];
    EXPECT_LT(answer, n) << "script answer out of range";
    return answer;
  }

  std::vector<std::uint16_t> answers_;
  std::function<std::uint16_t(std::uint16_t)> rule_;
  std::size_t next_ = 0;
};

// A fresh machine in mode 13h with a black screen and the program's globals
// as at start.
inline void FreshGraphicsMachine(std::uint32_t seed = 1) {
  pc::testing::ResetMachine(seed);
  pc::SetVideoMode(pc::kGraphicsMode);
  ResetMemorial();
  notFinished = true;
  ResetDrops();
}

}  // namespace memorial::test
