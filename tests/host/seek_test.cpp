// Seeking: a run sought to T is the same machine as a run that went
// straight to T, snapshot for snapshot, in every phase of both programs,
// and goes on from there as that run does; --start-at shows the same
// machine, and a recording made with it starts with the picture at T.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
#include "tests/support/pictures.h"
#include "tests/support/process.h"
#include "tests/support/terrain.h"

namespace {

namespace fs = std::filesystem;

std::int64_t Ns(double seconds) { return std::llround(seconds * 1e9); }

// What the test does at the first refresh at or after `at` seconds: types
// `key` (a seek key among them), or with no key asks for a seek straight
// to `seekTo`, the request a seek key makes.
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
    while (next_ < steps_.size() && machine.time >= Ns(steps_[next_].at)) {
      const Step step = steps_[next_++];
      if (step.key == 0 || step.key >= pc::kSeekBackKey) sought_ = true;
      if (step.key == 0) throw pc::SeekRequest{Ns(step.seekTo), false};
      pc::KeyTyped(step.key);
    }
  }

  void Exit(const pc::Machine& machine) override {
    exit = host::TakeSnapshot(machine);
    if (pc::clock.seeks > 0) noteAtEnd = pc::SeekNote();
    soFar = host::RunSoFar();
  }

  std::optional<host::Snapshot> kept;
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
class SeekTest : public testing::Test {
 protected:
  SeekTest() : home_(fs::current_path()) {
    testsupport::WriteRollingTerrain(dir_.path() / "LANDSCAP.DTA");
    fs::current_path(dir_.path());
  }
  ~SeekTest() override { fs::current_path(home_); }

  testsupport::TempDir dir_;
  fs::path home_;
};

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

// The sought run, the run that went straight there with the events before
// it (and none after, as after the seek), and the run started there with
// --start-at: the same machine at T and at the end (a run that ends before
// T refuses --start-at).
TEST_P(SeekExactTest, SoughtRunIsTheRunThatWentStraightThere) {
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

  std::vector<Step> before;
  if (c.faster && pc::FirstRetraceFrom(Ns(*c.faster)) < shownFrom)
    before.push_back({*c.faster, pc::kFasterKey});
  // The key typed after the seek enters at the refresh it was typed in.
  std::vector<double> keys;
  for (const double key : c.keys) {
    if (Ns(key) < shownFrom) keys.push_back(key);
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
// checking them after a seek: the key typed after it is named with the
// machine's checksum there, the one the same run made straight gives.
TEST_F(SeekTest, KeysAreCheckedAfterASeek) {
  Script sought({{3, 0, 1}, {2, kSpace}}, INT64_MAX);
  EXPECT_EQ(host::RunProgram({"--display=none", "--replay=?program=memorial&seed=3"}, kMemorial,
                             memorial::MemorialMain, {&sought}),
            0);
  ASSERT_TRUE(sought.wentBack);
  ASSERT_EQ(sought.soFar.keys.size(), 1u);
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
