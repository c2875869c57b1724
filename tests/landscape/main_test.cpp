// The main sequence: finding and reading LANDSCAP.DTA, and the page that
// asks for it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "landscape/landscape.h"
#include "landscape/tables.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "tests/landscape/fixture.h"
#include "tests/support/pictures.h"

namespace landscape {
namespace {

namespace fs = std::filesystem;
using testsupport::SameFrame;

const char* const kAskLines[] = {
    "Please place LANDSCAP.DTA in the current directory",
    "so this program can work.",
    "Exiting errorcode 1",
};

struct FolderCase {
  const char* what;
  std::function<void(const fs::path&)> make;
};

// None of these is an ordinary file, so the data file counts as missing.
const FolderCase kLookAlikes[] = {
    {"nothing", [](const fs::path&) {}},
    {"a directory", [](const fs::path& dir) { fs::create_directory(dir / "LANDSCAP.DTA"); }},
    {"a directory in small letters",
     [](const fs::path& dir) { fs::create_directory(dir / "landscap.dta"); }},
    {"a FIFO", [](const fs::path& dir) { mkfifo((dir / "LANDSCAP.DTA").c_str(), 0644); }},
    {"a dangling link",
     [](const fs::path& dir) { fs::create_symlink(dir / "gone", dir / "LANDSCAP.DTA"); }},
    {"a link to a directory",
     [](const fs::path& dir) {
       fs::create_directory(dir / "maps");
       fs::create_directory_symlink(dir / "maps", dir / "LANDSCAP.DTA");
     }},
};

// The built program reads the default map built beside it when its folder
// has none; a copy of it in a folder of its own has no map to fall back on,
// as an installed program without its files.
TEST(MissingDataFile, ThreeLinesInTextModeAndExitCode1) {
  test::TempDir bare;
  const fs::path program = bare.path() / "landscape";
  fs::copy_file(LANDSCAPE_PROGRAM, program);
  for (const FolderCase& lookAlike : kLookAlikes) {
    SCOPED_TRACE(lookAlike.what);
    test::TempDir dir;
    lookAlike.make(dir.path());
    const testsupport::Result run = testsupport::Run(
        testsupport::Quote(program.string()) + " --display=none --snapshot-dir=snaps", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              std::string(kAskLines[0]) + "\n" + kAskLines[1] + "\n" + kAskLines[2] + "\n");
    const host::Snapshot before = test::ReadState(dir.path() / "snaps" / "mode-2.state");
    EXPECT_EQ(before.mode, pc::kGraphicsMode);
    EXPECT_TRUE(SameFrame(before.frame, test::Frame{}, "a black graphics screen", before.dac));
    EXPECT_EQ(before.dac, BasePalette);
    const host::Snapshot page = test::ReadState(dir.path() / "snaps" / "exit.state");
    EXPECT_EQ(page.mode, pc::kTextMode);
    for (int row = 0; row < 25; ++row)
      EXPECT_EQ(test::TextRow(page.text, row), row < 3 ? kAskLines[row] : "") << "row " << row;
    EXPECT_EQ(page.cursorColumn, 0);
    EXPECT_EQ(page.cursorRow, 3);
  }
}

// Each of these is found and read: after a second the grey map is shown.
const FolderCase kDataFiles[] = {
    {"capitals",
     [](const fs::path& dir) { test::WriteFile(dir / "LANDSCAP.DTA", test::FixtureMap()); }},
    {"small letters",
     [](const fs::path& dir) { test::WriteFile(dir / "landscap.dta", test::FixtureMap()); }},
    {"mixed letters",
     [](const fs::path& dir) { test::WriteFile(dir / "LandScap.Dta", test::FixtureMap()); }},
    {"read-only",
     [](const fs::path& dir) {
       test::WriteFile(dir / "LANDSCAP.DTA", test::FixtureMap());
       fs::permissions(dir / "LANDSCAP.DTA", fs::perms::owner_read | fs::perms::group_read);
     }},
    {"a link to a file",
     [](const fs::path& dir) {
       test::WriteFile(dir / "terrain.map", test::FixtureMap());
       fs::create_symlink(dir / "terrain.map", dir / "LANDSCAP.DTA");
     }},
};

TEST(DataFile, FoundInAnySpellingReadOnlyOrThroughALink) {
  const test::Map map = test::FixtureMap();
  for (const FolderCase& file : kDataFiles) {
    SCOPED_TRACE(file.what);
    test::TempDir dir;
    file.make(dir.path());
    EXPECT_EQ(test::RunLandscape(dir.path(), "--timeout=1 --snapshot-dir=snaps").status, 124);
    const host::Snapshot shown = test::ReadState(dir.path() / "snaps" / "exit.state");
    EXPECT_TRUE(SameFrame(shown.frame, map, "the grey map", shown.dac));
  }
}

// DOS's current folder is --dos-dir's folder, else the folder started
// from; without a map there, the default map built beside the program is
// read as though it were there.
TEST(DataFile, ReadFromTheDosFolderElseTheDefaultMap) {
  const test::Map fixture = test::FixtureMap();
  const fs::path defaultMap = fs::path(LANDSCAPE_PROGRAM).parent_path().parent_path() /
                              "share/lantern-loaders/LANDSCAP.DTA";
  const std::string defaultBytes = testsupport::ReadFile(defaultMap);
  ASSERT_EQ(defaultBytes.size(), kMapSize) << defaultMap;
  const test::Map built(defaultBytes.begin(), defaultBytes.end());
  ASSERT_NE(built, fixture);
  const test::Map flat(kMapSize, 7);
  // Each map is a pointer; none where null.
  const struct {
    const char* what;
    const char* args;
    const test::Map* inMaps;
    const test::Map* here;  // in the folder started from
    const test::Map* shown;
  } cases[] = {
      {"--dos-dir's map", "--dos-dir=maps", &fixture, nullptr, &fixture},
      {"--dos-dir's map, not the one started from", "--dos-dir=maps", &fixture, &flat, &fixture},
      {"the default map when --dos-dir has none", "--dos-dir=maps", nullptr, &flat, &built},
      {"the map of the folder started from", "", &fixture, &flat, &flat},
      {"the default map when the folder has none", "", &fixture, nullptr, &built},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::create_directory(dir.path() / "maps");
    if (c.inMaps != nullptr) test::WriteFile(dir.path() / "maps" / "landscap.dta", *c.inMaps);
    if (c.here != nullptr) test::WriteFile(dir.path() / "LANDSCAP.DTA", *c.here);
    const std::string args = std::string(c.args) + " --timeout=1 --snapshot-dir=snaps";
    EXPECT_EQ(test::RunLandscape(dir.path(), args).status, 124);
    const host::Snapshot shown = test::ReadState(dir.path() / "snaps" / "exit.state");
    EXPECT_TRUE(SameFrame(shown.frame, *c.shown, "the grey map", shown.dac));
  }
}

// A DOS folder that cannot be used ends the run before anything is
// written, with one line.
TEST(DataFile, AMissingDosFolderIsStatus2BeforeTheRun) {
  test::TempDir dir;
  const testsupport::Result run =
      test::RunLandscape(dir.path(), "--dos-dir=gone --snapshot-dir=snaps");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "landscape: cannot use 'gone' as the DOS folder: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir.path() / "snaps"));
}

// A data file the user may not read is DOS's access denied (5), not a
// missing file. Root reads every file, so as root the program runs as
// nobody (setpriv drops the privileges).
TEST(DataFile, UnreadableIsRuntimeError5) {
  const bool root = geteuid() == 0;
  if (root && !testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "setpriv is missing";
  test::TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  test::WriteFile(dir.path() / "LANDSCAP.DTA", test::FixtureMap());
  fs::permissions(dir.path() / "LANDSCAP.DTA", fs::perms::none);
  const std::string user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const testsupport::Result run =
      testsupport::Run(user + LANDSCAPE_PROGRAM " --display=none", dir.path());
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, "Runtime error 5 at 0002:0000.\n");
}

struct SizeCase {
  std::size_t size;
  std::size_t shown;  // bytes of the file in the HeightMap; zeros after them
};

TEST(LoadHeightMap, ShortExactAndLongFiles) {
  const SizeCase cases[] = {{0, 0},         {100, 100},     {63999, 63999}, {64000, 64000},
                            {65535, 64000}, {65536, 64000}, {200000, 64000}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    test::Map file(c.size);
    for (std::size_t i = 0; i < c.size; ++i) file[i] = static_cast<std::uint8_t>(i % 251 + 1);
    test::TempDir dir;
    test::WriteFile(dir.path() / "LANDSCAP.DTA", file);
    pc::testing::ResetMachine();
    HeightMap = pc::GetMem(kHeightMapSize);
    std::fill_n(HeightMap, kHeightMapSize, std::uint8_t{0xAA});  // what the heap held before
    {
      const test::WorkIn folder(dir.path());
      LoadHeightMap();
    }
    for (std::size_t i = 0; i < kHeightMapSize; ++i)
      ASSERT_EQ(HeightMap[i], i < c.shown ? file[i] : 0) << "offset " << i;
  }
}

}  // namespace
}  // namespace landscape
