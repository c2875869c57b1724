// A landscape map for the tests and benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// Rolling terrain, 320x200, with every height from water to peaks.
std::vector<std::uint8_t> RollingTerrain();

// The same terrain as a map file (LANDSCAP.DTA).
void WriteRollingTerrain(const std::filesystem::path& path);

}  // namespace testsupport
