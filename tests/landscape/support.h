// Shared helpers of the landscape tests: fixture maps and folders, the
// program's state as at start, runs of a phase inside the test with an
// observer at every refresh, and whole runs of the built program.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/capture/snapshot.h"
#include "platform/host/startup.h"
#include "platform/machine.h"
#include "tests/support/process.h"

namespace landscape::test {

namespace fs = std::filesystem;

using Map = std::vector<std::uint8_t>;

// A 320x200 terrain whose heights vary from cell to cell, so that relief
// points cross and hide one another; every column and row holds bytes
// other than 0.
Map FixtureMap();

using testsupport::TempDir;

void WriteFile(const fs::path& path, const Map& bytes);

// The current folder is `dir` for the lifetime of this object.
class WorkIn {
 public:
  explicit WorkIn(const fs::path& dir) : home_(fs::current_path()) { fs::current_path(dir); }
  ~WorkIn() { fs::current_path(home_); }
  WorkIn(const WorkIn&) = delete;
  WorkIn& operator=(const WorkIn&) = delete;

 private:
  fs::path home_;
};

// A fresh HeightMap from the PC's heap holding `map` (the rest zero).
void InstallMap(const Map& map);

// Calls a function at every refresh, with the machine as it is shown.
class Watch : public pc::Observer {
 public:
  explicit Watch(std::function<void(const pc::Machine&)> onRefresh)
      : onRefresh_(std::move(onRefresh)) {}
  void Refresh(const pc::Machine& machine) override { onRefresh_(machine); }

 private:
  std::function<void(const pc::Machine&)> onRefresh_;
};

// Runs `entry` as a headless program in this process (host options
// `args` besides --display=none) and gives its exit status.
int RunHeadless(host::Entry entry, pc::Observer* watch, const std::vector<std::string>& args = {});

// The built landscape program run in `dir`, headless, standard input empty.
testsupport::Result RunLandscape(const fs::path& dir, const std::string& args);

// A snapshot the program wrote; a test failure when it is missing.
host::Snapshot ReadState(const fs::path& file);

// Pixel (x, y) of a frame buffer.
inline std::uint8_t PixelOf(const std::array<std::uint8_t, pc::kFrameSize>& frame, int x, int y) {
  return frame[static_cast<std::size_t>(y * 320 + x)];
}

// A screen position, and grid point (row, column) of the relief at a
// height as its perspective places it (depth 8 * row + 248).
struct Position {
  int x, y;
  int Offset() const { return y * 320 + x; }
  bool operator==(const Position&) const = default;
};
inline Position Project(int row, int column, int height) {
  const int depth = 8 * row + 248;
  return {(8 * column - 168) * 256 / depth + 160, (170 - height / 2) * 256 / depth};
}

// The characters of a text row, trailing blanks dropped.
std::string TextRow(const std::array<std::uint8_t, pc::kTextSize>& text, int row);

// Start of refresh period n in emulated ns: 800 x 449 pixel clocks of
// 25.175 MHz each.
constexpr std::int64_t PeriodStart(std::int64_t n) { return n * 14368000000 / 1007; }

}  // namespace landscape::test
