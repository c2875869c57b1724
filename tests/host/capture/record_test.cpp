// --record: the GIF of a headless run, read back with giflib, against the
// snapshots of the same run (frame count and size, delays, total time,
// every pixel, the loop block); what every format carries (the options
// that make the same run again, and --replay of it) and how each refuses
// or fails.
#include "host/capture/record.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/run/values.h"
#include "host/startup.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/picture.h"
#include "platform/session.h"
#include "tests/host/capture/runs.h"
#include "tests/support/pictures.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using capturetest::Frame;
using capturetest::Gif;
using capturetest::GifFrame;
using capturetest::kWidth;
using capturetest::ReadGif;
using capturetest::ReadSnapshots;
using capturetest::Scaled;
using capturetest::Snapshots;
using testsupport::SamePicture;

constexpr std::int64_t kCs = 10'000'000;  // ns

std::int64_t Cs(std::int64_t ns) { return (ns + kCs / 2) / kCs; }

// What a recording holds the last screen for when the display did not.
constexpr std::int64_t kDefaultHold = 5'000'000'000;

// The recording of a run with --snapshot-every=2 against its snapshots,
// its last screen held for `hold` ns.
void CheckRecording(const fs::path& gifPath, const fs::path& snapshotDir, std::int64_t hold) {
  const Gif gif = ReadGif(gifPath);
  const std::vector<GifFrame>& frames = gif.frames;
  const Snapshots snapshots = ReadSnapshots(snapshotDir);
  ASSERT_FALSE(frames.empty());
  ASSERT_FALSE(snapshots.timed.empty());
  EXPECT_TRUE(gif.loopsForEver);
  const std::int64_t end = snapshots.exit.time;

  // What was on the display at every second refresh, and at the end.
  std::vector<std::pair<std::int64_t, Frame>> samples;  // from, ns
  for (const auto& [refresh, snapshot] : snapshots.timed) {
    ASSERT_EQ(refresh % 2, 0);
    samples.emplace_back(pc::RetraceStart(refresh), Scaled(snapshot));
  }
  const Frame final = Scaled(snapshots.exit);
  EXPECT_TRUE(SamePicture(frames.back().shown, final, kWidth,
                          "the last frame against the screen at the end"));

  // A frame per change of picture: identical refreshes are one frame, and
  // a last one shorter than 2 cs gives way to the end's picture.
  std::size_t changes = 1;
  std::int64_t lastStart = 0;  // of the last sample's picture, ns
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].second == samples[i - 1].second) continue;
    ++changes;
    lastStart = samples[i].first;
  }
  const bool final_new = final != samples.back().second;
  const bool gaveWay = final_new && end - lastStart < 2 * kCs;
  if (final_new && !gaveWay) {
    ++changes;
    lastStart = end;
  }
  EXPECT_EQ(frames.size(), changes);

  // The delays add up to the emulated time of the run and the hold, the
  // last frame showing for as long as it showed and was held, and at
  // least 2 cs.
  const GifFrame& last = frames.back();
  EXPECT_EQ(last.start, Cs(lastStart));
  EXPECT_EQ(last.delay, std::max<std::int64_t>(Cs(end + hold) - Cs(lastStart), 2));

  std::size_t at = 0;  // the frame shown at a sample's time
  for (const auto& [time, picture] : samples) {
    while (at + 1 < frames.size() && frames[at + 1].start <= Cs(time)) ++at;
    if (gaveWay && at + 1 == frames.size()) continue;
    ASSERT_TRUE(SamePicture(
        frames[at].shown, picture, kWidth,
        "frame " + std::to_string(at) + " against the screen at " + std::to_string(time) + " ns"));
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].delay, 2) << "frame " << i;
    if (i > 0) {
      EXPECT_TRUE(frames[i].shown != frames[i - 1].shown)
          << "frame " << i << " repeats the one before";
    }
  }
}

class RecordTest : public testing::Test {
 protected:
  fs::path dir() const { return dir_.path(); }
  testsupport::TempDir dir_;
};

// A small program of the test's own: text, then graphics with a moving
// block, a palette fade, a still picture, then a text page whose last line
// is written after the last refresh.
void PokeLine(int row, const std::string& text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto offset = static_cast<std::uint16_t>(pc::TextOffset(static_cast<int>(i), row));
    pc::PokeText(offset, static_cast<std::uint8_t>(text[i]));
    pc::PokeText(static_cast<std::uint16_t>(offset + 1), attribute);
  }
}

void SetGreyRamp(int shift) {
  pc::Out(pc::kDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>((i / 4 + shift) % 64);
    for (int component = 0; component < 3; ++component) pc::Out(pc::kDacData, v);
  }
}

void Block(int left, std::uint8_t colour) {
  for (int y = 80; y < 100; ++y) {
    for (int x = left; x < left + 20; ++x)
      pc::PokeFrame(static_cast<std::uint16_t>(y * 320 + x), colour);
  }
}

void Scene() {
  PokeLine(0, "recording", 0x1E);
  pc::Delay(200);
  pc::SetVideoMode(pc::kGraphicsMode);
  SetGreyRamp(0);
  for (std::uint16_t offset = 0; offset < 64000; ++offset) {
    pc::PokeFrame(offset, static_cast<std::uint8_t>(offset % 320 / 2 + offset / 320 / 4));
  }
  for (int step = 0; step < 30; ++step) {
    Block(10 + 8 * step, 255);
    pc::Delay(40);
    Block(10 + 8 * step, 0);
  }
  for (int shift = 1; shift <= 20; ++shift) {
    SetGreyRamp(shift);
    pc::Delay(30);
  }
  // The same colours written again: the picture does not change.
  SetGreyRamp(20);
  pc::Delay(1500);
  pc::SetVideoMode(pc::kTextMode);
  for (int row = 0; row < 25; row += 3)
    PokeLine(row, "line " + std::to_string(row), static_cast<std::uint8_t>(row % 15 + 1));
  pc::Delay(300);
  PokeLine(24, "written at the end", 0x4F);
}

const host::ProgramInfo kScene = {"scene", "a recording test"};

TEST_F(RecordTest, SceneMatchesItsSnapshots) {
  const std::string gif = (dir() / "scene.gif").string();
  const std::string snaps = (dir() / "snaps").string();
  ASSERT_EQ(host::RunProgram({"--display=none", "--seed=1", "--record=" + gif,
                              "--snapshot-dir=" + snaps, "--snapshot-every=2"},
                             kScene, Scene),
            0);
  CheckRecording(gif, snaps, kDefaultHold);

  const std::vector<GifFrame> frames = ReadGif(gif).frames;
  ASSERT_GT(frames.size(), 40u);
  // The moving block is stored as the rectangle it changed, not the frame.
  const auto small = std::count_if(frames.begin(), frames.end(), [](const GifFrame& f) {
    return f.width * f.height <= 2 * 18 * 2 * 25 * 3;  // two blocks side by side, scaled
  });
  EXPECT_GE(small, 25);
  // The fade needs colour tables of its own; text pages need 16 colours.
  const auto local =
      std::count_if(frames.begin(), frames.end(), [](const GifFrame& f) { return f.local; });
  EXPECT_GE(local, 19);
  EXPECT_LE(frames.back().colours, 16);
  // The still picture is one frame of 1.5 s.
  EXPECT_TRUE(
      std::any_of(frames.begin(), frames.end(), [](const GifFrame& f) { return f.delay >= 150; }));
}

// A GIF delay holds at most 655.35 s: a still screen longer than that is
// carried on by further frames, and the total still matches (the 12
// minutes and the last screen's 5 s).
TEST_F(RecordTest, StillScreenLongerThanAGifDelay) {
  const std::string gif = (dir() / "still.gif").string();
  ASSERT_EQ(host::RunProgram({"--display=none", "--record=" + gif}, kScene,
                             [] {
                               PokeLine(3, "still", 0x0A);
                               for (int minute = 0; minute < 12; ++minute) pc::Delay(60000);
                             }),
            0);
  const std::vector<GifFrame> frames = ReadGif(gif).frames;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].delay, 65535);
  EXPECT_EQ(frames[1].delay, 72000 + 500 - 65535);
  EXPECT_EQ(frames[1].width * frames[1].height, 1);
  EXPECT_EQ(frames[1].shown, frames[0].shown);
}

// Nothing runs when the recording cannot be made: one line and status 2,
// and a file that was there is left as it was.
TEST_F(RecordTest, RecordingThatCannotBeMadeIsStatus2BeforeTheRun) {
  for (const char* name : {"there.gif", "there.mp4"}) {
    std::FILE* existing = std::fopen((dir() / name).c_str(), "w");
    ASSERT_NE(existing, nullptr);
    std::fputs("keep me", existing);
    std::fclose(existing);
  }
  const struct {
    std::string option;
    std::string said;
  } cases[] = {
      {"--record=missing/run.gif", "No such file"},
      {"--record=missing/run.mp4", capturetest::kVideoBuild ? "No such file" : "libavcodec-dev"},
      {"--record=there.gif", "exists already"},
      {"--record=./there.mp4", capturetest::kVideoBuild ? "exists already" : "libavcodec-dev"},
      {"--record=run.png", ".gif, .mp4, .webm or .mkv"},
      {"--record=run", ".gif, .mp4, .webm or .mkv"},
      {"--record=run.gif --record-size=320x240", "video"},
      {"--record=run.mkv --record-size=320x240", "video"},
      {"--record=run.mp4 --record-size=321x240", "even"},
      {"--record=run.mp4 --record-size=3842x2160", "at most 3840x2160"},
      {"--record=run.webm --record-size=2162x2162", "at most 3840x2160"},
      {"--record=run.webm --record-size=8192x8192", "at most 3840x2160"},
      {"--record-hold=1", "needs --record"},
      {"--record=run.gif --record-hold=-1", "--record-hold"},
  };
  for (const auto& c : cases) {
    const testsupport::Result run = testsupport::Run(
        testsupport::Quote(MEMORIAL_PROGRAM) + " --display=none --keys=1 " + c.option, dir());
    EXPECT_EQ(run.status, 2) << c.option;
    EXPECT_EQ(run.out, "") << c.option;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.option << ": " << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.option << ": " << run.err;
  }
  EXPECT_EQ(testsupport::ReadFile(dir() / "there.gif"), "keep me");
  EXPECT_EQ(testsupport::ReadFile(dir() / "there.mp4"), "keep me");
  for (const char* name : {"run", "run.gif", "run.mp4", "run.png"})
    EXPECT_FALSE(fs::exists(dir() / name)) << name;
}

// A run that ends before --start-at has nothing to show or record: one
// line says so, the status is 2 and no file is left.
TEST_F(RecordTest, RunThatEndsBeforeTheStartIsStatus2WithoutAFile) {
  const struct {
    const char* binary;
    const char* keys;
    std::string file;
    std::string said;
  } cases[] = {
      {LANDSCAPE_PROGRAM, "--keys=20", "late.gif", "landscape: the run ended at 2"},
      {MEMORIAL_PROGRAM, "--keys=1", "late.gif", "memorial: the run ended at 3"},
      {MEMORIAL_PROGRAM, "--keys=1", "late.mp4", "memorial: the run ended at 3"},
  };
  ASSERT_EQ(testsupport::Run(MKLAND_PROGRAM, dir()).status, 0);
  for (const auto& c : cases) {
    if (capturetest::IsVideo(c.file) && !capturetest::kVideoBuild) continue;
    const testsupport::Result run = testsupport::Run("timeout 120 " + testsupport::Quote(c.binary) +
                                                         " --display=none --seed=1 --start-at=50 " +
                                                         c.keys + " --record=" + c.file,
                                                     dir());
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
    EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << c.file << ": " << run.err;
    EXPECT_NE(run.err.find(" s, before --start-at=50: nothing was shown or recorded\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir() / c.file)) << c.file;
  }
}

// A recording that stops being written (a file size limit stands for a
// full disk): one line at the first failure, no file left, the show goes
// on to its end, and the status is 74 where the run's would have been 0
// or the time-out's.
TEST_F(RecordTest, FailedWriteStopsTheRecordingAndEndsWithStatus74) {
  const struct {
    std::string name;
    std::string options;
  } cases[] = {
      {"run.gif", "--keys=4"},
      {"run.mp4", "--keys=4"},
      {"run.webm", "--keys=4"},
      {"timed.gif", "--timeout=15"},
  };
  for (const auto& c : cases) {
    if (capturetest::IsVideo(c.name) && !capturetest::kVideoBuild) continue;
    // 100 KiB in the 512-byte blocks of sh: room for a snapshot, not for
    // the recording.
    const testsupport::Result run = testsupport::Run(
        "ulimit -f 200; " + testsupport::Quote(MEMORIAL_PROGRAM) + " --display=none --seed=1 " +
            c.options + " --snapshot-dir=snaps --record=" + c.name,
        dir());
    EXPECT_EQ(run.status, 74) << c.name << ": " << run.err;
    const std::string said = "memorial: cannot write '" + c.name + "': File too large";
    EXPECT_EQ(run.err.rfind(said, 0), 0u) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.find("cannot write", said.size()), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir() / c.name)) << c.name;
    EXPECT_EQ(fs::file_size(dir() / "snaps" / "exit.state"), host::kSnapshotSize)
        << c.name << ": the run went on to its end";
    fs::remove_all(dir() / "snaps");
  }
}

// The programs themselves: a headless run with a key.
struct ProgramRun {
  const char* name;
  const char* binary;
  const char* options;
};

void PrintTo(const ProgramRun& run, std::ostream* out) { *out << run.name << " " << run.options; }

class ProgramRecordTest : public RecordTest, public testing::WithParamInterface<ProgramRun> {};

TEST_P(ProgramRecordTest, RecordingMatchesSnapshots) {
  const ProgramRun& run = GetParam();
  ASSERT_EQ(testsupport::Run(MKLAND_PROGRAM, dir()).status, 0);
  const testsupport::Result result =
      testsupport::Run(testsupport::Quote(run.binary) + " --display=none --seed=1 " + run.options +
                           " --snapshot-dir=snaps --snapshot-every=2 --record=run.gif",
                       dir());
  ASSERT_TRUE(result.status == 0 || result.status == 124) << result.status << result.err;
  // A run cut short ends where it was cut.
  CheckRecording(dir() / "run.gif", dir() / "snaps", result.status == 0 ? kDefaultHold : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramRecordTest,
    testing::Values(
        ProgramRun{"landscape", LANDSCAPE_PROGRAM, "--keys=3 --timeout=40"},
        ProgramRun{"memorial", MEMORIAL_PROGRAM, "--keys=4 --timeout=40 --console=screen"},
        ProgramRun{"credits", MEMORIAL_PROGRAM, "--keys=1,2 --timeout=10 --console=screen /?"}),
    [](const testing::TestParamInfo<ProgramRun>& param) { return std::string(param.param.name); });

// Every recording carries its run's address (its seed chosen even when
// none was given), then the options for a reader, and the end of the run
// says how to record it again: --replay of the recording, and of the
// address, make the same run, snapshot for snapshot, with no difference
// said.
struct Replay {
  const char* name;
  const char* binary;
  const char* options;  // of the first run: no seed
  const char* file;
  const char* carried;  // in the address it carries
  bool readsMap;        // it reads LANDSCAP.DTA
};

// The CRC-32 of a file's first 64000 bytes, as zlib computes it.
std::string MapCrc32(const fs::path& file) {
  const testsupport::Result crc = testsupport::Run(
      "python3 -c 'import sys, zlib; print(\"%08x\" % zlib.crc32(open(sys.argv[1], "
      "\"rb\").read(64000)))' " +
      testsupport::Quote(file.string()));
  EXPECT_EQ(crc.status, 0) << crc.err;
  return crc.out.substr(0, crc.out.find('\n'));
}

void PrintTo(const Replay& replay, std::ostream* out) { *out << replay.name; }

class ReplayTest : public RecordTest, public testing::WithParamInterface<Replay> {};

TEST_P(ReplayTest, ReplayOfTheRecordingOrItsAddressMakesTheSameRun) {
  const Replay& replay = GetParam();
  if (capturetest::IsVideo(replay.file) && !capturetest::kVideoBuild)
    GTEST_SKIP() << "this build makes no videos";
  ASSERT_EQ(testsupport::Run(MKLAND_PROGRAM, dir()).status, 0);
  const std::string snapshots = " --snapshot-at=0.5,2.25,f400,f700 --snapshot-dir=";
  const std::string binary = testsupport::Quote(replay.binary);
  const testsupport::Result first =
      testsupport::Run(binary + " --display=none " + replay.options + snapshots + "first" +
                           " --record=" + replay.file,
                       dir());
  ASSERT_TRUE(first.status == 0 || first.status == 124) << first.status << first.err;

  // The address, then the options.
  const std::string comment = capturetest::RecordingComment(dir() / replay.file);
  const std::size_t lineEnd = comment.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << comment;
  const std::string program = fs::path(replay.binary).filename().string();
  const std::string address = comment.substr(0, lineEnd);
  ASSERT_EQ(address.rfind("?program=" + program + "&", 0), 0u) << comment;
  EXPECT_NE(address.find(replay.carried), std::string::npos) << address;
  EXPECT_NE(address.find("&version=" PROJECT_VERSION "&check="), std::string::npos) << address;
  EXPECT_EQ(address.find("&map=") != std::string::npos, replay.readsMap) << address;
  if (replay.readsMap) {
    EXPECT_NE(address.find("&map=" + MapCrc32(dir() / "LANDSCAP.DTA") + "&"), std::string::npos)
        << address;
  }
  EXPECT_EQ(comment.find(program + " --seed=", lineEnd), lineEnd + 1) << comment;
  // Said once the run has ended, naming the program as it was started.
  const std::string again = program + ": to record this run again: " + replay.binary +
                            " --replay='" + address + "' --display=none --record=again" +
                            fs::path(replay.file).extension().string();
  const std::size_t lastLine = first.err.rfind('\n', first.err.size() - 2) + 1;
  EXPECT_EQ(first.err.find(again), lastLine) << first.err;

  const Snapshots a = ReadSnapshots(dir() / "first");
  ASSERT_FALSE(a.timed.empty());
  for (const std::string& named : {std::string(replay.file), address}) {
    const std::string folder = named == address ? "address" : "recording";
    const testsupport::Result second = testsupport::Run(
        binary + " --replay=" + testsupport::Quote(named) + " --display=none" + snapshots + folder,
        dir());
    EXPECT_EQ(second.status, first.status) << folder << ": " << second.err;
    EXPECT_EQ(second.err.find("differs"), std::string::npos) << folder << ": " << second.err;
    const Snapshots b = ReadSnapshots(dir() / folder);
    ASSERT_EQ(b.timed.size(), a.timed.size()) << folder;
    for (const auto& [refresh, snapshot] : a.timed) {
      ASSERT_EQ(b.timed.count(refresh), 1u) << folder << " " << refresh;
      EXPECT_EQ(host::EncodeSnapshot(b.timed.at(refresh)), host::EncodeSnapshot(snapshot))
          << folder << " refresh " << refresh;
    }
    EXPECT_EQ(host::EncodeSnapshot(b.exit), host::EncodeSnapshot(a.exit)) << folder;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ReplayTest,
    testing::Values(Replay{"memorial_gif", MEMORIAL_PROGRAM, "--keys=4,4.000000001", "run.gif",
                           "&speed=100&keys=4,4.000000001&version=", false},
                    // Two keys in one refresh.
                    Replay{"two_keys_at_one_instant_gif", MEMORIAL_PROGRAM, "--keys=1,1 /?",
                           "run.gif", "&keys=1,1&version=", false},
                    Replay{"landscape_cut_short_mp4", LANDSCAPE_PROGRAM,
                           "--keys=2.5 --timeout=11.3 --record-size=320x240", "run.mp4",
                           "&keys=2.5&map=", true},
                    Replay{"credits_to_stdout_webm", MEMORIAL_PROGRAM,
                           "--keys=1 --console=stdout --record-size=160x120 /?", "run.webm",
                           "?program=memorial&args=%2F%3F&seed=", false},
                    Replay{"landscape_faster_mkv", LANDSCAPE_PROGRAM,
                           "--speed=400 --keys=1.5 --timeout=4", "run.mkv",
                           "&speed=400&keys=1.5&map=", true},
                    // Speed changes as the speed keys make them, from an address.
                    Replay{"landscape_speed_changes_gif", LANDSCAPE_PROGRAM,
                           "--replay='?program=landscape&seed=9&speed=100&keys=2&speeds=1:200,"
                           "2.5:50&timeout=4'",
                           "run.gif", "&keys=2&speeds=1:200,2.5:50&map=", true}),
    [](const testing::TestParamInfo<Replay>& param) { return std::string(param.param.name); });

// A finished recording is a file of the program's own making, whichever
// way its format writes it, and so is a snapshot: its mode is what the
// umask leaves of 0666 (0644 under the usual 022), so that other users and
// a web server can read it.
class FinishedRecording : public RecordTest, public testing::WithParamInterface<const char*> {};

std::string Octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

TEST_P(FinishedRecording, IsReadableAsTheUmaskAllows) {
  const std::string file = std::string("run.") + GetParam();
  if (capturetest::IsVideo(file) && !capturetest::kVideoBuild)
    GTEST_SKIP() << "this build makes no videos";
  for (const mode_t mask : {022, 027}) {
    char umask[16];
    std::snprintf(umask, sizeof umask, "umask %03o; ", static_cast<unsigned>(mask));
    const std::string name = std::to_string(mask) + "-" + file;
    const testsupport::Result run =
        testsupport::Run(umask + testsupport::Quote(MEMORIAL_PROGRAM) +
                             " --display=none --timeout=1 --record-hold=0 --record=" + name +
                             " --snapshot-dir=" + name + ".snaps",
                         dir());
    EXPECT_EQ(run.status, 124) << run.err;
    for (const std::string& made : {name, name + ".snaps/exit.state"}) {
      struct stat status {};
      ASSERT_EQ(stat((dir() / made).c_str(), &status), 0) << made;
      EXPECT_EQ(Octal(status.st_mode & 07777), Octal(0666 & ~mask)) << made;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FinishedRecording, testing::Values("gif", "mp4", "webm", "mkv"),
                         [](const testing::TestParamInfo<const char*>& format) {
                           return std::string(format.param);
                         });

// A snapshot written over one of an earlier run keeps the permissions its
// person gave the file it replaces.
TEST_F(RecordTest, SnapshotWrittenOverAnotherKeepsItsPermissions) {
  const std::string run = "umask 022; " + testsupport::Quote(MEMORIAL_PROGRAM) +
                          " --display=none --timeout=1 --snapshot-dir=snaps";
  ASSERT_EQ(testsupport::Run(run, dir()).status, 124);
  fs::permissions(dir() / "snaps" / "exit.state", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(testsupport::Run(run, dir()).status, 124);
  struct stat made {};
  ASSERT_EQ(stat((dir() / "snaps" / "exit.state").c_str(), &made), 0);
  EXPECT_EQ(Octal(made.st_mode & 07777), "0600");
}

// A replay that differs from the run it names says so once, from where
// the difference is first known, and plays on; one that names no run of
// this program is status 2 with one line.
TEST_F(RecordTest, ReplaySaysWhereItDiffers) {
  ASSERT_EQ(testsupport::Run(MKLAND_PROGRAM, dir()).status, 0);
  const std::string map = MapCrc32(dir() / "LANDSCAP.DTA");
  std::FILE* broken = std::fopen((dir() / "broken.gif").c_str(), "w");
  ASSERT_NE(broken, nullptr);
  std::fputs("GIF89a", broken);
  std::fclose(broken);
  const std::string memorial = "?program=memorial&seed=3&speed=100&keys=1,2.5&version=";
  const std::string landscape = "?program=landscape&seed=3&speed=100&keys=1&map=";
  const testsupport::Result original = testsupport::Run(
      testsupport::Quote(MEMORIAL_PROGRAM) + " --display=none --seed=3 --keys=1,2.5 --record=m.gif",
      dir());
  ASSERT_EQ(original.status, 0) << original.err;
  const std::string said = original.err.substr(original.err.find("--replay='") + 10);
  const std::string check = said.substr(said.find("&check=") + 7, 8);
  const std::string wrong = check == "00000000" ? "00000001" : "00000000";
  const struct {
    const char* name;
    const char* binary;
    std::string address;
    const char* options;  // beside --replay
    int status;
    std::string line;  // the one line said, "" for none
  } cases[] = {
      {"same", MEMORIAL_PROGRAM, memorial + PROJECT_VERSION "&check=" + check, "", 0, ""},
      {"version", MEMORIAL_PROGRAM, memorial + "0.9.9&check=" + check, "", 0,
       "memorial: this run was made by version 0.9.9; it plays the same here up to its last key "
       "at 2.5 s"},
      {"version and checksum", MEMORIAL_PROGRAM, memorial + "0.9.9&check=" + wrong, "", 0,
       "memorial: this run was made by version 0.9.9; it differs here from 2.5 s on"},
      {"version, nothing to check", MEMORIAL_PROGRAM,
       "?program=memorial&seed=3&speed=100&version=0.9.9&timeout=1", "", 124,
       "memorial: this run was made by version 0.9.9; it may play differently here"},
      // Its control characters escaped: no escape sequence reaches the
      // terminal, and no second line is forged.
      {"version with control characters", MEMORIAL_PROGRAM,
       "?program=memorial&seed=3&version=%1b]0;owned%07%0amemorial:%20the%20replay%20matches"
       "&timeout=1",
       "", 124,
       "memorial: this run was made by version \\x1b]0;owned\\x07\\nmemorial: the replay "
       "matches; it may play differently here"},
      {"checksum", MEMORIAL_PROGRAM, memorial + PROJECT_VERSION "&check=" + wrong, "", 0,
       "memorial: this run differs here from 2.5 s on"},
      // Cut short before its last key by a time-out, it was not seen to differ.
      {"cut short before its last key", MEMORIAL_PROGRAM,
       memorial + PROJECT_VERSION "&check=" + wrong, " --timeout=2", 124, ""},
      {"map", LANDSCAPE_PROGRAM, landscape + "0badf00d&version=" PROJECT_VERSION "&timeout=3", "",
       124, "landscape: this run flew another map (CRC-32 0badf00d); it differs here from 0 s on"},
      {"the map it flew", LANDSCAPE_PROGRAM,
       landscape + map + "&version=" PROJECT_VERSION "&timeout=3", "", 124, ""},
      {"another program", LANDSCAPE_PROGRAM, "m.gif", "", 2,
       "landscape: --replay names a run of memorial, not of landscape"},
      {"no run", MEMORIAL_PROGRAM, "?program=memorial&seed=x", "", 2,
       "memorial: bad value 'x' for seed in the address"},
      {"no recording", MEMORIAL_PROGRAM, "missing.mp4", "", 2,
       "memorial: cannot replay 'missing.mp4': "},
      {"broken recording", MEMORIAL_PROGRAM, "broken.gif", "", 2,
       "memorial: cannot replay 'broken.gif': "},
      {"beside --seed", MEMORIAL_PROGRAM, "m.gif", " --seed=1", 2,
       "memorial: --replay plays the run's own seed, keys and speed: --seed cannot be given"},
      {"beside --speed", MEMORIAL_PROGRAM, "m.gif", " --speed=50", 2,
       "memorial: --replay plays the run's own seed, keys and speed: --speed cannot be given"},
  };
  for (const auto& c : cases) {
    const testsupport::Result run = testsupport::Run(
        testsupport::Quote(c.binary) + " --display=none --replay=" +
            (c.address[0] == '?' ? testsupport::Quote(c.address) : c.address) + c.options,
        dir());
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // The time-out's own line aside.
    std::string lines = run.err;
    if (const std::size_t stopped = lines.find("stopped after "); stopped != std::string::npos)
      lines.erase(stopped, lines.find('\n', stopped) + 1 - stopped);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.line.empty() ? 0 : 1)
        << c.name << ": " << run.err;
    EXPECT_EQ(lines.rfind(c.line, 0), 0u) << c.name << ": " << run.err;
  }
}

// A recording whose metadata holds more than a run's address and options
// could (megabytes of it) names no run this build replays: it is refused
// in one line, having read no more of it than the bound.
TEST_F(RecordTest, ReplayOfMetadataPastItsBoundIsRefused) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName((dir() / "long.gif").c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  ASSERT_EQ(EGifPutScreenDesc(gif, 1, 1, 1, 0, map), GIF_OK);
  GifFreeMapObject(map);
  const std::string comment = "?program=memorial&args=" + std::string(5 << 20, 'x');
  ASSERT_EQ(EGifPutComment(gif, comment.c_str()), GIF_OK);
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  const testsupport::Result refused = testsupport::Run(
      testsupport::Quote(MEMORIAL_PROGRAM) + " --display=none --replay=long.gif", dir());
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_EQ(refused.err,
            "memorial: cannot replay 'long.gif': its metadata is longer than the 4194304 bytes a "
            "recording's may be\n");
}

// --replay reads a recording as the file it names, whatever the name says
// to FFmpeg or holds ('?', ':', "pipe:"), and only a regular file: a FIFO
// named like a recording is refused at once rather than waited on.
TEST_F(RecordTest, ReplayReadsARecordingAsAFileByItsName) {
  const std::string memorial = testsupport::Quote(MEMORIAL_PROGRAM);
  const std::vector<std::string> files =
      capturetest::kVideoBuild ? std::vector<std::string>{"run?1.gif", "rec-12:30.mp4"}
                               : std::vector<std::string>{"run?1.gif"};
  for (const std::string& file : files) {
    const testsupport::Result recorded = testsupport::Run(
        memorial + " --display=none --seed=3 --keys=1 --record-hold=0 --record=" +
            testsupport::Quote(file) + (file.ends_with(".gif") ? "" : " --record-size=160x120"),
        dir());
    ASSERT_EQ(recorded.status, 0) << file << ": " << recorded.err;
    std::string name = file;
    if (!file.ends_with(".gif")) {
      // A name FFmpeg reads as its standard input.
      fs::rename(dir() / file, dir() / "pipe:0.mp4");
      name = "pipe:0.mp4";
    }
    // Standard input that never ends: a FIFO that the run holds open itself.
    ASSERT_EQ(mkfifo((dir() / "input").c_str(), 0600), 0);
    const testsupport::Result replayed = testsupport::Run(
        memorial + " --display=none --replay=" + testsupport::Quote(name) + " <>input", dir());
    fs::remove(dir() / "input");
    EXPECT_EQ(replayed.status, 0) << name << ": " << replayed.err;
    EXPECT_EQ(replayed.err.find("differs"), std::string::npos) << name << ": " << replayed.err;
  }
  for (const char* fifo : {"fifo.gif", "fifo.mp4"}) {
    ASSERT_EQ(mkfifo((dir() / fifo).c_str(), 0600), 0);
    const testsupport::Result refused =
        testsupport::Run(memorial + " --display=none --replay=" + fifo, dir());
    EXPECT_EQ(refused.status, 2) << fifo << ": " << refused.err;
    EXPECT_EQ(refused.err,
              "memorial: cannot replay '" + std::string(fifo) + "': not a regular file\n");
  }
  const testsupport::Result served =
      testsupport::Run(memorial + " --display=none --replay=http://127.0.0.1:9/served.webm", dir());
  EXPECT_EQ(served.status, 2) << served.err;
  EXPECT_EQ(
      served.err,
      "memorial: cannot replay 'http://127.0.0.1:9/served.webm': No such file or directory\n");
}

// Keys typed at the terminal of a headless run count as the scripted ones
// do: the replay, with no one typing, makes the same run.
TEST_F(RecordTest, TypedKeysAreCarriedToTheReplay) {
  testsupport::Command command;
  command.argv = {MEMORIAL_PROGRAM, "--display=none", "--record=typed.gif", "--snapshot-dir=first",
                  "/?"};
  command.folder = dir().string();
  int terminal = -1;
  const pid_t child = testsupport::SpawnInTerminal(command, 80, 25, terminal);
  ASSERT_GT(child, 0);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  auto nextKey = Clock::now() + std::chrono::milliseconds(300);
  int status = 0;
  bool ended = false;
  while (!ended && Clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    char shown[4096];
    if (poll(&ready, 1, 50) > 0 && read(terminal, shown, sizeof shown) <= 0) ready.fd = -1;
    if (Clock::now() >= nextKey) {
      ASSERT_EQ(write(terminal, " ", 1), 1);
      nextKey = Clock::now() + std::chrono::milliseconds(300);
    }
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  close(terminal);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the run did not end";
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const std::string comment = capturetest::RecordingComment(dir() / "typed.gif");
  ASSERT_NE(comment.find("&keys="), std::string::npos) << comment;
  const testsupport::Result again =
      testsupport::Run(testsupport::Quote(MEMORIAL_PROGRAM) +
                           " --replay=typed.gif --display=none --snapshot-dir=second",
                       dir());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("differs"), std::string::npos) << again.err;
  const Snapshots first = ReadSnapshots(dir() / "first");
  const Snapshots second = ReadSnapshots(dir() / "second");
  EXPECT_EQ(host::EncodeSnapshot(second.exit), host::EncodeSnapshot(first.exit));
}

// Under the terminal display, the lines said of the run (the one that
// records it again, naming the program as ./play started it, and what a
// replay found) come after the terminal has left its alternate screen, so
// that they stay on the normal screen.
TEST_F(RecordTest, LinesOfTheRunStayOnTheTerminalsNormalScreen) {
  const struct {
    std::vector<std::string> options;
    std::string line;
  } cases[] = {
      {{"--keys=1", "--record=shown.gif", "/?"},
       "memorial: to record this run again: ./play memorial --replay='?program=memorial&"},
      {{"--replay=?program=memorial&args=%2F%3F&seed=1&keys=1&version=0.9.0"},
       "memorial: this run was made by version 0.9.0; it may play differently here\r\n"},
  };
  for (const auto& c : cases) {
    testsupport::Command command;
    command.argv = {MEMORIAL_PROGRAM, "--display=terminal"};
    command.argv.insert(command.argv.end(), c.options.begin(), c.options.end());
    command.environment = {"LOADERS_STARTED_AS=./play memorial"};
    command.folder = dir().string();
    int terminal = -1;
    const pid_t child = testsupport::SpawnInTerminal(command, 80, 25, terminal);
    ASSERT_GT(child, 0);
    std::string shown;
    const auto start = std::chrono::steady_clock::now();
    while (testsupport::SecondsSince(start) < testsupport::kRunSeconds) {
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t got = read(terminal, bytes, sizeof bytes);
      if (got <= 0) break;
      shown.append(bytes, static_cast<std::size_t>(got));
    }
    close(terminal);
    const std::optional<testsupport::Ended> ended = testsupport::Wait(child, 5);
    ASSERT_TRUE(ended) << "the run did not end";
    ASSERT_EQ(ended->status, 0) << shown;
    const std::size_t left = shown.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << shown;
    const std::size_t said = shown.find(c.line);
    ASSERT_NE(said, std::string::npos) << c.line << " not in: " << shown;
    EXPECT_GT(said, left) << shown;
  }
}

// A format slower than the run: the run waits, never dropping a picture,
// and a paced run says so once. The format holds its first picture until
// the run has found the queue full and asked whether it is paced.
class HeldFormat final : public host::Encoder {
 public:
  std::int64_t keepEvery() const override { return 1; }
  std::int64_t shortest() const override { return 0; }
  bool Add(const pc::Picture&, const host::Damage&, std::int64_t, std::int64_t) override {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
    ++added;
    return true;
  }
  bool Finish(const std::string& text) override {
    comment = text;
    return true;
  }
  void Remove() override {}
  const std::string& why() const override { return why_; }

  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

  int added = 0;        // read once the recording has ended
  std::string comment;  // the same

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::string why_;
};

class PacedDisplay final : public pc::Display {
 public:
  explicit PacedDisplay(HeldFormat& format) : format_(format) {}
  void Show(const pc::Machine&) override {}
  bool Paced() const override {
    format_.Open();
    return true;
  }

 private:
  HeldFormat& format_;
};

TEST(Recorder, FormatThatFallsBehindHoldsTheRunBackAndIsSaidOnce) {
  host::HostOptions options;
  options.record = "slow.gif";
  options.recordFormat = host::FormatOfFile(options.record);
  auto owned = std::make_unique<HeldFormat>();
  HeldFormat& format = *owned;
  PacedDisplay display(format);
  pc::session.display = &display;
  auto machine = std::make_unique<pc::Machine>();
  testing::internal::CaptureStderr();
  {
    const std::unique_ptr<host::Recording> recording =
        host::MakeRecorder(options, "slow", std::move(owned));
    for (int refresh = 1; refresh <= 40; ++refresh) {
      machine->refreshes = refresh;
      machine->time = pc::RetraceStart(refresh);
      machine->text[0] = static_cast<std::uint8_t>('A' + refresh);  // a new picture every refresh
      machine->text[1] = 0x07;
      recording->Refresh(*machine);
    }
    recording->Exit(*machine);
    recording->SayAgain();
    EXPECT_EQ(format.added, 40);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  pc::session.display = nullptr;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_EQ(said.rfind("slow: the recording cannot keep up", 0), 0u) << said;
}

// The speed keys change the speed during a run: the address carries each
// change, and the options, which replay none, say from where they no
// longer hold; the again line plays the address.
TEST(Recorder, CommentAndAgainLineNameTheRunByItsAddress) {
  host::HostOptions options;
  options.record = "speed.gif";
  options.recordFormat = host::FormatOfFile(options.record);
  pc::dos = pc::DosState{};
  pc::session = pc::Session{};
  pc::session.run.program = "speedy";
  pc::session.run.seed = 5;
  auto owned = std::make_unique<HeldFormat>();
  HeldFormat& format = *owned;
  format.Open();
  auto machine = std::make_unique<pc::Machine>();
  std::string comment;
  setenv("LOADERS_STARTED_AS", "./play speedy", 1);
  testing::internal::CaptureStderr();
  {
    const std::unique_ptr<host::Recording> recording =
        host::MakeRecorder(options, "speedy", std::move(owned));
    for (int refresh = 1; refresh <= 10; ++refresh) {
      machine->refreshes = refresh;
      machine->time = pc::RetraceStart(refresh);
      recording->Refresh(*machine);
    }
    pc::session.keyLog = {pc::RetraceStart(3)};
    pc::session.keyChecksums = {0x00c0ffee};
    pc::session.speedLog = {{pc::RetraceStart(5), 200}};
    pc::session.keysReached = 1;  // the run has come to both
    pc::session.speedsReached = 1;
    recording->Exit(*machine);
    recording->SayAgain();
    comment = format.comment;  // the recording owns the format
  }
  const std::string said = testing::internal::GetCapturedStderr();
  unsetenv("LOADERS_STARTED_AS");
  pc::session = pc::Session{};
  const std::string key = host::SecondsText(pc::RetraceStart(3));
  const std::string change = host::SecondsText(pc::RetraceStart(5));
  const std::string address = "?program=speedy&seed=5&speed=100&keys=" + key + "&speeds=" + change +
                              ":200&version=" PROJECT_VERSION "&check=00c0ffee";
  EXPECT_EQ(comment, address + "\nspeedy --seed=5 --speed=100 --keys=" + key +
                         " --console=screen (the speed changed at " + change +
                         " s, which no option replays: the same run up to there)");
  EXPECT_EQ(said, "speedy: to record this run again: ./play speedy --replay='" + address +
                      "' --display=none --record=again.gif\n");
}

}  // namespace
