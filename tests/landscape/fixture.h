// Shared helpers of the landscape tests: fixture maps and folders, the
// program's state as at start, runs of a phase inside the test with an
// observer at every refresh (or the log of the pictures shown), the tag's
// glyphs, and whole runs of the built program.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/snapshot.h"
#include "host/startup.h"
#include "platform/machine.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"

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

using Frame = std::array<std::uint8_t, pc::kFrameSize>;
using Dac = std::array<std::uint8_t, 768>;

// A mode 13h picture as the refreshes showed it, and for how many in a row.
struct Shown {
  Frame frame;
  Dac dac;
  int refreshes;
};

// Keeps every mode 13h picture the refreshes show, a repeated one counted
// in its run.
class PictureLog : public pc::Observer {
 public:
  void Refresh(const pc::Machine& machine) override;
  std::vector<Shown> shown;
};

// The tag's glyphs as the program's font gives them: 16 rows of 8 pixels.
struct GlyphRows {
  char code;
  std::array<std::uint8_t, 16> rows;
};
constexpr GlyphRows kTagGlyphs[] = {
    {'z', {0x00, 0x00, 0x00, 0x00, 0xFF, 0x02, 0x06, 0x0C, 0x18, 0x70, 0xFF, 0, 0, 0, 0, 0}},
    {'A', {0x00, 0x00, 0x10, 0x18, 0x38, 0x2C, 0x24, 0x2E, 0x7A, 0x42, 0x43, 0xC1, 0x80, 0, 0, 0}},
    {'R', {0x00, 0x7E, 0x43, 0x41, 0x41, 0x47, 0x7C, 0xC4, 0x84, 0x86, 0x83, 0, 0, 0, 0, 0}},
};

// Runs `entry` as a headless program in this process (host options
// `args` besides --display=none and a time-out of 600 emulated seconds,
// far past any phase, even at 1% speed) and gives its exit status.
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

using testsupport::TextRow;

}  // namespace landscape::test
