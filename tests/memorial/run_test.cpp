// Whole runs of the built program, headless, read back from its snapshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "host/capture/snapshot.h"
#include "tests/memorial/fixture.h"
#include "tests/memorial/pages.h"
#include "tests/support/names.h"
#include "tests/support/process.h"

namespace memorial::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;  // host standard output
  fs::path dir;     // the snapshots

  std::optional<host::Snapshot> Snapshot(const std::string& name) const {
    return host::ReadSnapshotFile((dir / (name + ".state")).string());
  }
};

// Starts the program with `options` and the command tail `tail`; standard
// input is no terminal, so only scripted keys reach it.
Outcome RunMemorial(const std::string& options, const std::string& tail) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  Outcome run;
  std::string name = std::string(test->name()) + "-" + std::to_string(getpid());
  for (char& c : name) c = c == '/' ? '_' : c;
  run.dir = fs::temp_directory_path() / ("memorial-" + name);
  fs::remove_all(run.dir);
  const testsupport::Result result =
      testsupport::Run(MEMORIAL_PROGRAM " --display=none --seed=1 " + options +
                       " --snapshot-dir=" + testsupport::Quote(run.dir.string()) + " " + tail);
  run.status = result.status;
  run.out = result.out;
  return run;
}

class RunDir : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const Outcome& run : runs_) fs::remove_all(run.dir);
  }
  const Outcome& Start(const std::string& options, const std::string& tail = {}) {
    runs_.push_back(RunMemorial(options, tail));
    return runs_.back();
  }

 private:
  std::deque<Outcome> runs_;
};

std::string Lines(const auto& lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += '\n';
  return text;
}

struct ArgumentCase {
  const char* name;
  const char* tail;
  bool credits;
};
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class FirstArgument : public RunDir, public ::testing::WithParamInterface<ArgumentCase> {};

// Exactly "/?" as the first argument shows the credits and never enters the
// graphics mode; anything else plays the scene, which waits for a key.
TEST_P(FirstArgument, ChoosesCreditsOrScene) {
  const ArgumentCase& c = GetParam();
  const Outcome& run =
      Start(c.credits ? "--console=screen --keys=0" : "--console=screen --timeout=3", c.tail);
  EXPECT_EQ(run.status, c.credits ? 0 : 124);
  EXPECT_EQ(fs::exists(run.dir / "mode-1.state"), !c.credits);
  if (!c.credits) return;
  const auto exit = run.Snapshot("exit");
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->mode, pc::kTextMode);
  EXPECT_EQ(exit->keysWaiting, 1);
  EXPECT_EQ(TextRow(exit->text, 23), kCreditsSecondScreenText[17]);
}

INSTANTIATE_TEST_SUITE_P(Tails, FirstArgument,
                         ::testing::Values(ArgumentCase{"credits", "/?", true},
                                           ArgumentCase{"credits and a second word", "/? extra",
                                                        true},
                                           ArgumentCase{"no tail", "", false},
                                           ArgumentCase{"longer first word", "/?x", false},
                                           ArgumentCase{"slash alone", "/", false},
                                           ArgumentCase{"reversed", "?/", false},
                                           ArgumentCase{"credits second", "x /?", false},
                                           ArgumentCase{"passed after dashes", "-- --foo", false}),
                         testsupport::CaseName<ArgumentCase>);

struct KeyCase {
  const char* keys;
  bool early;
};
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << "key at " << c.keys << " s" << (c.early ? " exits early" : " closes");
}

class KeyTime : public RunDir, public ::testing::WithParamInterface<KeyCase> {};

// A key before the single drips are over gives the early-exit message, one
// in the rain the closing page; the parade runs in full either way and the
// key is left for DOS.
TEST_P(KeyTime, PicksTheEndText) {
  const KeyCase& c = GetParam();
  const Outcome& run = Start(std::string("--console=screen --keys=") + c.keys);
  EXPECT_EQ(run.status, 0);
  const auto parade = run.Snapshot("mode-2");
  const auto exit = run.Snapshot("exit");
  ASSERT_TRUE(parade && exit);
  EXPECT_EQ(parade->mode, pc::kGraphicsMode);
  EXPECT_TRUE(SameFrame(parade->frame, ParadeEnd(std::array<std::uint8_t, 320>{}),
                        "after the parade", parade->dac));
  EXPECT_EQ(exit->mode, pc::kTextMode);
  EXPECT_EQ(exit->keysWaiting, 1);
  if (c.early) {
    EXPECT_EQ(TextRow(exit->text, 0), kEarlyExitText);
    EXPECT_EQ(TextRow(exit->text, 1), "");
  } else {
    for (int row = 0; row < 23; ++row) {
      EXPECT_EQ(TextRow(exit->text, row), kClosingPageText[row]) << "row " << row;
    }
    EXPECT_EQ(exit->cursorColumn, 56);
    EXPECT_EQ(exit->cursorRow, 22);
    EXPECT_EQ(exit->text[3609], 0x0A);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTime,
                         ::testing::Values(KeyCase{"0", true}, KeyCase{"5", true},
                                           KeyCase{"30", false}),
                         testsupport::CaseName<KeyCase>);

TEST_F(RunDir, WithoutAKeyTheRainNeverEnds) {
  const Outcome& run = Start("--console=screen --timeout=60");
  EXPECT_EQ(run.status, 124);
  EXPECT_FALSE(fs::exists(run.dir / "mode-2.state"));
}

// Redirected, the text goes to the host while the accents still colour the
// screen's cells, and the credits pause still waits for a key.
TEST_F(RunDir, RedirectedCredits) {
  const Outcome& run = Start("--console=stdout --keys=0", "/?");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines(kCreditsFirstScreenText) + Lines(kCreditsSecondScreenText));
  const auto exit = run.Snapshot("exit");
  ASSERT_TRUE(exit);
  for (std::size_t offset = 1; offset < 4000; offset += 2) {
    std::uint8_t expected = 0x07;
    if (offset >= 3077 && offset <= 3109)
      expected = offset <= 3085 ? 0x0F : offset <= 3099 ? 0x0C : 0x04;
    EXPECT_EQ(exit->text[offset], expected) << "offset " << offset;
  }
  const Outcome& waiting = Start("--console=stdout --timeout=5", "/?");
  EXPECT_EQ(waiting.status, 124);
  EXPECT_EQ(waiting.out, Lines(kCreditsFirstScreenText));
}

TEST_F(RunDir, RedirectedScene) {
  const Outcome& run = Start("--console=stdout --keys=30");
  EXPECT_EQ(run.status, 0);
  std::string expected = "\n       In memory of...\n\n           The Lantern Chamber";
  // Rows that fill the screen wrap at its edge; the shorter ones end their
  // line, all but the signature, where the cursor stays.
  for (std::string_view row : kClosingPageText)
    (expected += row) += row.size() < 80 && row != kClosingPageText[22] ? "\n" : "";
  EXPECT_EQ(run.out, expected);
  const auto exit = run.Snapshot("exit");
  ASSERT_TRUE(exit);
  EXPECT_EQ(TextRow(exit->text, 22), "");
  EXPECT_EQ(exit->text[3609], 0x0A);
  EXPECT_EQ(exit->text[3629], 0x0D);
}

}  // namespace
}  // namespace memorial::test
