// Seeking: a run sought to T is the same run, snapshot for snapshot, in
// every phase of both programs: the machine at T is the one a straight run
// has there, and the run goes on from there with its own keys and speed
// changes as that run does; a key typed after the seek makes the run the
// straight run with the keys before T and that one. --start-at shows the
// same machine, and a recording made with it starts with the picture at T.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/snapshot.h"
#include "host/run/so_far.h"
#include "host/run/values.h"
#include "host/startup.h"
#include "landscape/landscape.h"
#include "memorial/memorial.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "platform/session.h"
#include "tests/host/capture/runs.h"
#include "tests/host/seek_support.h"
#include "tests/support/pictures.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using seektest::Ns;

// What the test does at the first refresh at or after `at` seconds: types
// `key` (a seek key among them), or with no key asks for a seek straight
// to `seekTo`, as the page's timeline does.
struct Step {
  double at;
  std::uint16_t key;
  double seekTo = 0;
};

// Acts out the steps, each once, and keeps the machine at the first
// refresh shown after a seek (or else the first at or after `keepFrom`),
// and at the end.
class Script : public pc::Observer {
 public:
  Script(std::vector<Step> steps, std::int64_t keepFrom)
      : steps_(std::move(steps)), keepFrom_(keepFrom) {}

  void Refresh(const pc::Machine& machine) override {
    wentBack = wentBack || machine.time < last_;
    last_ = machine.time;
    if (!kept && (sought_ || machine.time >= keepFrom_)) kept = host::TakeSnapshot(machine);
    // A seek is made at the end of the refresh: the steps after it wait
    // for the run it shows.
    while (next_ < steps_.size() && machine.time >= Ns(steps_[next_].at)) {
      const Step step = steps_[next_++];
      if (step.key == 0) {
        pc::SeekTo(Ns(step.seekTo));
      } else {
        pc::KeyTyped(step.key);
      }
      if (step.key == 0 || step.key >= pc::kSeekBackKey) {
        sought_ = true;
        break;
      }
    }
  }

  void Exit(const pc::Machine& machine) override {
    exit = host::TakeSnapshot(machine);
    if (pc::clock.seeks > 0) noteAtEnd = pc::SeekNote();
    soFar = host::RunSoFar();
  }

  void RunBranched(std::int64_t at) override { branches.push_back(at); }

  std::optional<host::Snapshot> kept;
  std::vector<std::int64_t> branches;  // where the run's future was replaced
  host::Snapshot exit;
  pc::Run soFar;          // as a recording or the page would name it at the end
  std::string noteAtEnd;  // what a display would say of the latest seek
  bool wentBack = false;

 private:
  std::vector<Step> steps_;
  std::int64_t keepFrom_;
  std::size_t next_ = 0;
  std::int64_t last_ = 0;
  bool sought_ = false;
};

const host::ProgramInfo kMemorial = {"memorial", "test", "", memorial::ResetMemorial};
const host::ProgramInfo kLandscape = {"landscape", "test", "", landscape::ResetLandscape};

// A run in this process, headless, with `script` watching it.
int RunHeadless(bool isLandscape, std::vector<std::string> args, Script& script) {
  args.insert(args.begin(), {"--display=none", "--seed=3", "--console=screen"});
  return isLandscape ? host::RunProgram(args, kLandscape, landscape::LandscapeMain, {&script})
                     : host::RunProgram(args, kMemorial, memorial::MemorialMain, {&script});
}

std::string KeysOption(const std::vector<double>& keys) {
  std::string option;
  for (const double key : keys)
    option += (option.empty() ? "--keys=" : ",") + host::SecondsText(Ns(key));
  return option;
}

void ExpectSame(const host::Snapshot& got, const host::Snapshot& expected, const char* what) {
  EXPECT_EQ(got.time, expected.time) << what;
  EXPECT_EQ(got.refreshes, expected.refreshes) << what;
  EXPECT_EQ(got.mode, expected.mode) << what;
  EXPECT_TRUE(testsupport::SameFrame(got.frame, expected.frame, std::string(what) + ": the frame",
                                     expected.dac));
  EXPECT_TRUE(got.text == expected.text) << what << ": the text differs";
  EXPECT_TRUE(host::EncodeSnapshot(got) == host::EncodeSnapshot(expected))
      << what << ": the snapshots differ";
}

// Each test in a folder of its own holding a map, as the current folder.
class SeekTest : public testing::Test, protected seektest::MapFolder {};

struct SeekCase {
  const char* name;
  bool landscape;
  std::vector<std::string> tail;  // the program's arguments
  std::vector<double> keys;       // scripted, seconds
  std::optional<double> faster;   // when the person makes the machine faster
  double seekAt;                  // when the seek is asked for
  std::uint16_t seekKey;          // 0: a seek straight to seekTo
  double seekTo = 0;
  std::optional<double> typed = {};  // when, after the seek, the person types a key
};

constexpr std::uint16_t kBack = pc::kSeekBackKey, kAhead = pc::kSeekAheadKey,
                        kStart = pc::kSeekStartKey, kSpace = 0x3920;

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

// Where a seek asked for at refresh time `at` goes.
std::int64_t Target(const SeekCase& c, std::int64_t at) {
  switch (c.seekKey) {
    case pc::kSeekBackKey:
      return std::max<std::int64_t>(0, at - pc::kSeekStep);
    case pc::kSeekAheadKey:
      return at + pc::kSeekStep;
    case pc::kSeekStartKey:
      return 0;
    default:
      return Ns(c.seekTo);
  }
}

class SeekExactTest : public SeekTest, public testing::WithParamInterface<SeekCase> {};

// The sought run and the straight run: with nothing typed after the seek
// they are the same run, its keys and speed changes all kept; with a key
// typed after it, the straight run has the events before T and that key.
// --start-at (when no typed speed change is needed) shows the same (a run
// that ends before T refuses --start-at). The same machine at T and at the
// end.
TEST_P(SeekExactTest, SoughtRunIsTheStraightRun) {
  const SeekCase& c = GetParam();
  const std::int64_t to = Target(c, pc::FirstRetraceFrom(Ns(c.seekAt)));
  const std::int64_t shownFrom = pc::FirstRetraceFrom(to);
  std::vector<std::string> common = c.tail;
  common.insert(common.begin(), "--timeout=45");

  std::vector<Step> steps;
  if (c.faster) steps.push_back({*c.faster, pc::kFasterKey});
  steps.push_back({c.seekAt, c.seekKey, c.seekTo});
  if (c.typed) steps.push_back({*c.typed, kSpace});
  std::vector<std::string> sought = common;
  sought.push_back(KeysOption(c.keys));
  Script seeking(steps, INT64_MAX);
  const int status = RunHeadless(c.landscape, sought, seeking);

  // A key typed after the seek enters at the refresh it was typed in, and
  // replaces what the run did after T.
  std::vector<Step> before;
  std::vector<double> keys;
  const auto kept = [&](double at) { return !c.typed || Ns(at) < shownFrom; };
  if (c.faster && kept(*c.faster)) before.push_back({*c.faster, pc::kFasterKey});
  for (const double key : c.keys) {
    if (kept(key)) keys.push_back(key);
  }
  if (c.typed) keys.push_back(static_cast<double>(pc::FirstRetraceFrom(Ns(*c.typed))) / 1e9);
  std::vector<std::string> straight = common;
  straight.push_back(KeysOption(keys));
  Script going(before, shownFrom);
  EXPECT_EQ(RunHeadless(c.landscape, straight, going), status);

  // No option makes a speed change, and the script sees nothing before T;
  // the typed key is scripted here. A run that ends before T has nothing
  // to show from there: --start-at is refused (a seek shows the end).
  const bool endsBefore = going.exit.time < to;
  const bool startable = before.empty();
  std::vector<std::string> started = straight;
  started.push_back("--start-at=" + host::SecondsText(to));
  Script starting({}, 0);
  if (startable) {
    EXPECT_EQ(RunHeadless(c.landscape, started, starting), endsBefore ? 2 : status);
  }

  if (going.kept) {
    ASSERT_TRUE(seeking.kept) << "nothing shown after the seek";
    EXPECT_EQ(going.kept->time, std::max(shownFrom, pc::RetraceStart(1)));
    ExpectSame(*seeking.kept, *going.kept, "at T, sought");
    if (startable) {
      ASSERT_TRUE(starting.kept) << "nothing shown with --start-at";
      ExpectSame(*starting.kept, *going.kept, "at T, started there");
    }
  }
  ExpectSame(seeking.exit, going.exit, "at the end, sought");
  if (startable && !endsBefore) ExpectSame(starting.exit, going.exit, "at the end, started there");
  EXPECT_FALSE(going.wentBack);
  EXPECT_EQ(seeking.wentBack, to < pc::FirstRetraceFrom(Ns(c.seekAt)));
  const bool replaced = c.typed && to < pc::FirstRetraceFrom(Ns(c.seekAt));
  EXPECT_EQ(seeking.branches.size(), replaced ? 1u : 0u);
  EXPECT_TRUE(going.branches.empty());
}

// memorial (seed 3, a key at 30 s): single drips until about 19 s, the
// title and rain until the key, the parade until about 32.1 s, then its
// closing page and the end; with /? the credits page waits for a key.
// landscape (a key at 16 s): the map until about 6 s, the flight, the first
// tile burst from about 10.5 s, the finale after the key, the closing page
// at 23.7 s and the end. landscape keeps its pace at any speed (its work
// fits in a refresh), so the speed keys are tried on memorial.
INSTANTIATE_TEST_SUITE_P(
    Phases, SeekExactTest,
    testing::Values(SeekCase{"memorial_single_drips_back", false, {}, {30}, {}, 14, kBack},
                    SeekCase{"memorial_from_the_start", false, {}, {30}, {}, 12, kStart},
                    SeekCase{"memorial_rain_ahead", false, {}, {30}, {}, 21, kAhead},
                    SeekCase{"memorial_rain_back_before_the_key", false, {}, {30}, {}, 31, kBack},
                    SeekCase{
                        "memorial_key_typed_after_the_seek", false, {}, {30}, {}, 31, kBack, 0, 28},
                    SeekCase{"memorial_parade", false, {}, {30}, {}, 32, 0, 31.2},
                    SeekCase{"memorial_closing_page", false, {}, {30}, {}, 31, 0, 32.12},
                    SeekCase{"memorial_credits_page", false, {"/?"}, {8}, {}, 6.5, kBack},
                    SeekCase{"memorial_faster_before_the_seek", false, {}, {30}, 4, 14, kBack},
                    SeekCase{"memorial_faster_after_it", false, {}, {30}, 11, 14, kBack},
                    SeekCase{"landscape_intro", true, {}, {16}, {}, 7, kBack},
                    SeekCase{"landscape_flight_ahead", true, {}, {16}, {}, 3.5, kAhead},
                    SeekCase{"landscape_burst", true, {}, {16}, {}, 14, 0, 12.5},
                    SeekCase{"landscape_finale", true, {}, {16}, {}, 22, 0, 19.5},
                    SeekCase{"landscape_closing_page", true, {}, {16}, {}, 20, 0, 23.71},
                    SeekCase{"landscape_past_the_end", true, {}, {16}, {}, 20, 0, 30}),
    [](const testing::TestParamInfo<SeekCase>& param) { return std::string(param.param.name); });

// The snapshot folder's files: name to bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(file),
                                               std::istreambuf_iterator<char>()};
  }
  return files;
}

// Says which files of `got` and `want` differ, are missing or extra.
std::string FolderDifference(const std::map<std::string, std::string>& got,
                             const std::map<std::string, std::string>& want) {
  std::string said;
  for (const auto& [name, bytes] : want) {
    const auto found = got.find(name);
    if (found == got.end())
      said += " missing " + name + ";";
    else if (found->second != bytes)
      said += " " + name + " differs;";
  }
  for (const auto& [name, bytes] : got)
    if (want.count(name) == 0) said += " extra " + name + ";";
  return said;
}

// The folder of snapshots holds one run, named as a straight run names it:
// mode-K by the run's own count of mode switches (the same after a seek
// back to the start, and with --start-at, which leaves the unseen first
// switch out); and after a key typed following a seek back, exactly the
// files of the straight run with that key, those of the replaced future
// removed.
struct FolderCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> sought;    // options of the sought run
  std::vector<std::string> straight;  // options of the straight run
  double shownFrom = 0;               // the sought run's snapshots begin here
};

// The files of the snapshots taken at or after `from` (ns).
std::map<std::string, std::string> ShownFrom(std::map<std::string, std::string> files,
                                             std::int64_t from) {
  for (auto file = files.begin(); file != files.end();) {
    const std::string name = file->first;
    const std::string base = name.substr(0, name.rfind('.'));
    const auto state = files.find(base + ".state");
    const auto snapshot = state == files.end()
                              ? std::nullopt
                              : host::DecodeSnapshot({state->second.begin(), state->second.end()});
    file = snapshot && snapshot->time < from ? files.erase(file) : std::next(file);
  }
  return files;
}

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class SeekFolderTest : public SeekTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(SeekFolderTest, TheSnapshotFolderHoldsTheStraightRunsFiles) {
  const FolderCase& c = GetParam();
  const std::vector<std::string> common = {"--timeout=45", "--snapshot-every=200"};
  std::vector<std::string> sought = common;
  sought.push_back("--snapshot-dir=sought");
  sought.insert(sought.end(), c.sought.begin(), c.sought.end());
  Script seeking(c.steps, INT64_MAX);
  const int status = RunHeadless(false, sought, seeking);
  std::vector<std::string> straight = common;
  straight.push_back("--snapshot-dir=straight");
  straight.insert(straight.end(), c.straight.begin(), c.straight.end());
  Script going({}, INT64_MAX);
  EXPECT_EQ(RunHeadless(false, straight, going), status);
  const auto want = ShownFrom(FolderFiles(dir_.path() / "straight"), Ns(c.shownFrom));
  ASSERT_TRUE(want.count("mode-2.state") != 0) << "the straight run switched modes once";
  EXPECT_EQ(FolderDifference(FolderFiles(dir_.path() / "sought"), want), "");
}

// memorial (seed 3, a key at 30 s): graphics at 0 s (mode-1), the closing
// page's text mode at about 32.1 s (mode-2). The key typed at 10 s after
// the seek back to the start ends the first drips.
INSTANTIATE_TEST_SUITE_P(
    Folders, SeekFolderTest,
    testing::Values(
        FolderCase{"seek_back_to_the_start", {{20, kStart}}, {"--keys=30"}, {"--keys=30"}},
        FolderCase{"started_later", {}, {"--keys=30", "--start-at=10"}, {"--keys=30"}, 10},
        // The snapshot of the refresh the key is typed at belongs to both runs.
        FolderCase{
            "key_typed_after_a_seek_back",
            {{20, kStart}, {10, kSpace}},
            {"--keys=30", "--snapshot-at=10"},
            {"--keys=" + host::SecondsText(pc::FirstRetraceFrom(Ns(10))), "--snapshot-at=10"}}),
    [](const testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.name); });

// A seek while recording does nothing but say why: the recording shows one
// run, its time going forward, and carries the options that make it again.
TEST_F(SeekTest, RefusedWhileRecording) {
  Script script({{3, kBack}, {4, kStart}}, INT64_MAX);
  EXPECT_EQ(RunHeadless(false, {"--timeout=6", "--record=run.gif"}, script), 124);
  EXPECT_FALSE(script.wentBack);
  EXPECT_EQ(script.exit.time, Ns(6));
  EXPECT_EQ(script.noteAtEnd, "no seeking while recording");
}

// A run that checks its keys (a replay, as the page's runs do) keeps
// checking them after a seek: the key typed after it, which replaces the
// replayed key beyond it, is named with the machine's checksum there, the
// one the same run made straight gives, not the replaced key's.
TEST_F(SeekTest, KeysAreCheckedAfterASeek) {
  Script sought({{3, 0, 1}, {2, kSpace}}, INT64_MAX);
  EXPECT_EQ(host::RunProgram({"--display=none", "--replay=?program=memorial&seed=3&keys=2.5"},
                             kMemorial, memorial::MemorialMain, {&sought}),
            0);
  ASSERT_TRUE(sought.wentBack);
  ASSERT_EQ(sought.soFar.keys.size(), 1u);
  ASSERT_LT(sought.soFar.keys[0], Ns(2.5)) << "the replayed key was not replaced";
  ASSERT_TRUE(sought.soFar.check) << "no checksum at the key typed after the seek";
  Script straight({}, INT64_MAX);
  const std::string keys = host::SecondsText(sought.soFar.keys[0]);
  EXPECT_EQ(host::RunProgram({"--display=none", "--replay=?program=memorial&seed=3&keys=" + keys},
                             kMemorial, memorial::MemorialMain, {&straight}),
            0);
  EXPECT_EQ(straight.soFar.check, sought.soFar.check);
}

// landscape --start-at=10.5 records from the first tile burst on: its
// first picture is the snapshot at 10.5 s, it lasts as long as the run
// shown, nothing before was observed, and it names the whole run.
TEST_F(SeekTest, StartAtRecordsFromThere) {
  Script script({}, 0);
  EXPECT_EQ(RunHeadless(true,
                        {"--timeout=13", "--start-at=10.5", "--record=burst.gif",
                         "--snapshot-dir=snaps", "--snapshot-at=10.5"},
                        script),
            124);
  ASSERT_TRUE(script.kept);
  EXPECT_EQ(script.kept->time, pc::FirstRetraceFrom(Ns(10.5)));
  const std::optional<host::Snapshot> at =
      host::ReadSnapshotFile((dir_.path() / "snaps" / "f000736.state").string());
  ASSERT_TRUE(at) << "no snapshot at 10.5 s";
  ExpectSame(*at, *script.kept, "the snapshot at 10.5 s");
  EXPECT_FALSE(fs::exists(dir_.path() / "snaps" / "mode-1.state"))
      << "the mode set at 0 was unseen";
  const fs::path recording = dir_.path() / "burst.gif";
  const capturetest::Gif gif = capturetest::ReadGif(recording);
  ASSERT_FALSE(gif.frames.empty());
  EXPECT_TRUE(testsupport::SamePicture(gif.frames.front().shown, capturetest::Scaled(*at),
                                       capturetest::kWidth, "the first picture against 10.5 s"));
  const capturetest::GifFrame& last = gif.frames.back();
  EXPECT_NEAR(static_cast<double>(last.start + last.delay), 250, 2);
  const std::string comment = capturetest::RecordingComment(recording);
  EXPECT_NE(comment.find(" --timeout=13 --start-at=10.5 "), std::string::npos) << comment;
}

}  // namespace
