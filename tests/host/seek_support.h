// What the seeking tests share: emulated time from seconds, and a folder
// of its own for each test, holding a map, as the current folder.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/terrain.h"

namespace seektest {

inline std::int64_t Ns(double seconds) { return std::llround(seconds * 1e9); }

class MapFolder {
 protected:
  MapFolder() : home_(std::filesystem::current_path()) {
    testsupport::WriteRollingTerrain(dir_.path() / "LANDSCAP.DTA");
    std::filesystem::current_path(dir_.path());
  }
  ~MapFolder() { std::filesystem::current_path(home_); }

  testsupport::TempDir dir_;
  std::filesystem::path home_;
};

}  // namespace seektest
