#include "host/capture/snapshot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

TEST(Snapshot, RoundTripKeepsEveryFieldAtItsDocumentedOffset) {
  host::Snapshot s;
  std::mt19937 random(7);
  for (auto& b : s.frame) b = static_cast<std::uint8_t>(random());
  for (auto& b : s.dac) b = static_cast<std::uint8_t>(random() & 63);
  for (auto& b : s.text) b = static_cast<std::uint8_t>(random());
  s.mode = 0x13;
  s.cursorColumn = 11;
  s.cursorRow = 3;
  s.keysWaiting = 2;
  s.time = 0x0102030405060708;
  s.refreshes = 1234;

  const std::vector<std::uint8_t> bytes = host::EncodeSnapshot(s);
  ASSERT_EQ(bytes.size(), 68796u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PCST");
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 1);
  EXPECT_EQ(bytes[6], 0x13);
  EXPECT_EQ(bytes[7], 11);
  EXPECT_EQ(bytes[8], 3);
  EXPECT_EQ(bytes[9], 2);
  EXPECT_EQ(bytes[10] | bytes[11], 0);
  EXPECT_EQ(bytes[12], 0x08);
  EXPECT_EQ(bytes[19], 0x01);
  EXPECT_EQ(bytes[20] | bytes[21] << 8, 1234);
  EXPECT_EQ(bytes[28 + 777], s.frame[777]);
  EXPECT_EQ(bytes[64028 + 5], s.dac[5]);
  EXPECT_EQ(bytes[64796 + 3999], s.text[3999]);

  const auto back = host::DecodeSnapshot(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(host::EncodeSnapshot(*back), bytes);
}

TEST(Snapshot, WrongSizeOrMagicIsRefused) {
  std::vector<std::uint8_t> bytes = host::EncodeSnapshot(host::Snapshot{});
  bytes[0] = 'X';
  EXPECT_FALSE(host::DecodeSnapshot(bytes));
  bytes[0] = 'P';
  bytes.pop_back();
  EXPECT_FALSE(host::DecodeSnapshot(bytes));
}

// Writes a snapshot under a file size limit (standing for a full disk),
// with SIGXFSZ ignored as a run ignores it; nullopt when it was written.
std::optional<host::WriteFailure> WriteLimited(const fs::path& dir, const pc::Machine& machine,
                                               rlim_t limit) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit limited{limit, saved.rlim_max};
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limited);
  auto failure = host::WriteSnapshotFiles(dir.string(), "mode-1", machine);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  return failure;
}

// A snapshot written again over an earlier one of its name: a write that
// fails, in either file, leaves the earlier .state and .png whole and no
// other file in the folder; one that succeeds replaces both.
TEST(Snapshot, RewriteReplacesBothFilesOrNeither) {
  pc::Machine text;
  pc::Machine pixels;
  pixels.mode = pc::kGraphicsMode;
  std::mt19937 random(3);
  for (auto& b : pixels.frame) b = static_cast<std::uint8_t>(random());
  for (auto& b : pixels.dac) b = static_cast<std::uint8_t>(random() & 63);
  const struct {
    const char* failing;  // the file whose write fails, "" for none
    rlim_t limit;
  } cases[] = {
      {".state", 30 * 1024},  // less than a .state
      {".png", 100 * 1024},   // a .state, not the picture of random pixels
      {"", RLIM_INFINITY},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const fs::path state = dir.path() / "mode-1.state";
    const fs::path png = dir.path() / "mode-1.png";
    ASSERT_FALSE(host::WriteSnapshotFiles(dir.path().string(), "mode-1", text));
    const std::string earlierState = testsupport::ReadFile(state);
    const std::string earlierPng = testsupport::ReadFile(png);

    const std::optional<host::WriteFailure> failure = WriteLimited(dir.path(), pixels, c.limit);
    const bool fails = *c.failing != '\0';
    ASSERT_EQ(failure.has_value(), fails) << c.failing;
    if (fails) {
      EXPECT_EQ(failure->file, (dir.path() / "mode-1").string() + c.failing);
    }
    EXPECT_EQ(testsupport::ReadFile(state) == earlierState, fails) << c.failing;
    EXPECT_EQ(testsupport::ReadFile(png) == earlierPng, fails) << c.failing;
    EXPECT_EQ(host::ReadSnapshotFile(state.string())->mode,
              fails ? pc::kTextMode : pc::kGraphicsMode)
        << c.failing;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << c.failing;
  }
}

}  // namespace
