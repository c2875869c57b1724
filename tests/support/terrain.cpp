/*
 * Builds a map of one byte per point from a fixed integer formula, so each call gives the same
 * terrain, and writes it row by row without a header.
 */
#include "tests/support/terrain.h"

#include <fstream>

namespace testsupport {

// Heights wrap at 256: the last point (319, 199) sums to 43617 and is stored as 97.
std::vector<std::uint8_t> RollingTerrain() {
  std::vector<std::uint8_t> map(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      map[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<std::uint8_t>((x * x / 7 + y * y / 5 + x * y / 3) % 256);
  return map;
}

void WriteRollingTerrain(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> map = RollingTerrain();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
}

}  // namespace testsupport
