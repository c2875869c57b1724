/*
 * Builds a repeatable terrain, hands it over as a file or in HeightMap, and runs the landscape
 * code in the test process or as the built program. In-process runs pass refreshes to an observer
 * such as PictureLog; program runs leave snapshot files to read back.
 */
#include "tests/landscape/fixture.h"

#include <fstream>

#include "landscape/intro.h"
#include "landscape/landscape.h"
#include "landscape/relief.h"
#include "platform/pc.h"

namespace landscape::test {

// The cast keeps the low byte: x = 2, y = 3 gives 347 ^ 6 ^ 0 = 349, stored as 93.
Map FixtureMap() {
  Map map(kMapSize);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      map[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<std::uint8_t>((x * 37 + y * 91) ^ (x * y) ^ (y >> 2));
  return map;
}

void WriteFile(const fs::path& path, const Map& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void InstallMap(const Map& map) {
  HeightMap = pc::GetMem(kHeightMapSize);
  std::fill_n(HeightMap, kHeightMapSize, std::uint8_t{0});
  // The copy has no bound of its own, so `map` must not exceed kHeightMapSize; an empty one leaves
  // flat ground.
  std::copy(map.begin(), map.end(), HeightMap);
}

void PictureLog::Refresh(const pc::Machine& machine) {
  if (machine.mode != pc::kGraphicsMode) return;
  // Only the last entry is compared, so a palette change alone, or an earlier picture returning,
  // starts a new entry.
  if (!shown.empty() && shown.back().frame == machine.frame && shown.back().dac == machine.dac) {
    ++shown.back().refreshes;
  } else {
    shown.push_back({machine.frame, machine.dac, 1});
  }
}

int RunHeadless(host::Entry entry, pc::Observer* watch, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--display=none", "--seed=1", "--timeout=600"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<pc::Observer*> observers;
  if (watch != nullptr) observers.push_back(watch);
  return host::RunProgram(all, {"landscape", "test", "", ResetLandscape}, entry, observers);
}

testsupport::Result RunLandscape(const fs::path& dir, const std::string& args) {
  return testsupport::Run(LANDSCAPE_PROGRAM " --display=none " + args, dir);
}

host::Snapshot ReadState(const fs::path& file) {
  std::optional<host::Snapshot> snapshot = host::ReadSnapshotFile(file.string());
  if (!snapshot) {
    // Non-fatal: the caller goes on with an empty snapshot.
    ADD_FAILURE() << "no snapshot " << file;
    return {};
  }
  return *snapshot;
}

}  // namespace landscape::test
