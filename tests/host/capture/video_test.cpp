// Video recordings decoded back with Debian's ffmpeg and ffprobe: the
// stream is what players and sites take (or the lossless archive), each
// frame shows at the emulated time of its refresh what the snapshot of
// that refresh shows (scaled down, within what lossy coding changes; the
// archive exactly), and the video lasts the run and the last screen's
// hold. Names that FFmpeg would read as addresses are files; a run that
// is killed leaves a video that plays up to a moment before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/shared/scale.h"
#include "host/shared/scaler.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "tests/host/capture/runs.h"
#include "tests/support/enlarged.h"
#include "tests/support/pictures.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using capturetest::ReadSnapshots;
using capturetest::Snapshots;
using testsupport::Quote;

// Frames are compared scaled down by this much on each side: lossy coding
// moves single pixels, not the averages of blocks.
constexpr int kBlock = 8;
// What lossy coding leaves of a picture's block averages: at most 3 of 255
// on average in these runs (a detailed landscape in VP9); a frame of
// another refresh of a moving scene is off by 5 to 70.
constexpr double kCodingDifference = 4.0;
// What a recording holds the last screen for when the display did not.
constexpr std::int64_t kDefaultHold = 5'000'000'000;

// Lines of one ffprobe field of the video stream.
std::vector<std::string> Probe(const fs::path& video, const std::string& entries) {
  const testsupport::Result probe =
      testsupport::Run("ffprobe -v error -select_streams v:0 -show_entries " + entries +
                       " -of default=nw=1:nk=1 " + Quote(video.string()));
  EXPECT_EQ(probe.status, 0) << probe.err;
  std::vector<std::string> lines;
  std::istringstream in(probe.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The picture a snapshot shows, as the recording scales it into `size`
// and then averaged over blocks: 8-bit red, green, blue per block.
std::vector<std::uint8_t> Expected(const host::Snapshot& snapshot, host::Size size) {
  const pc::Picture picture = pc::Render(host::MachineOf(snapshot));
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(size.width) * size.height, 0);
  const host::Rect area = host::AspectRect(size);
  const host::Size pictureSize{picture.width, picture.height};
  const host::Size areaSize{area.width, area.height};
  host::Scaler scaler;
  scaler.Prepare(pictureSize, areaSize, host::UpscaleFactor(pictureSize, areaSize, 8192));
  scaler.Draw(picture.pixels.data(),
              reinterpret_cast<std::uint8_t*>(
                  &frame[static_cast<std::size_t>(area.y) * size.width + area.x]),
              size.width * 4);
  const int columns = size.width / kBlock;
  const int rows = size.height / kBlock;
  std::vector<std::uint8_t> blocks;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      for (const int shift : {16, 8, 0}) {
        int sum = 0;
        for (int y = 0; y < kBlock; ++y) {
          for (int x = 0; x < kBlock; ++x) {
            sum += static_cast<int>(frame[static_cast<std::size_t>(row * kBlock + y) * size.width +
                                          column * kBlock + x] >>
                                    shift) &
                   0xFF;
          }
        }
        blocks.push_back(
            static_cast<std::uint8_t>((sum + kBlock * kBlock / 2) / (kBlock * kBlock)));
      }
    }
  }
  return blocks;
}

// The archive's frame of a snapshot: each pixel of its picture a block of
// the frame (the frame's size divided by the picture's), 0xRRGGBB.
std::vector<std::uint32_t> Exact(const host::Snapshot& snapshot, host::Size size) {
  return testsupport::Enlarged(pc::Render(host::MachineOf(snapshot)), size.width, size.height);
}

// Decoded 8-bit red, green, blue as 0xRRGGBB.
std::vector<std::uint32_t> Colours(const std::uint8_t* rgb, std::size_t count) {
  std::vector<std::uint32_t> colours(count);
  for (std::size_t i = 0; i < count; ++i, rgb += 3)
    colours[i] = std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
  return colours;
}

// The mean difference of two block pictures, over every component.
double MeanDifference(const std::uint8_t* shown, const std::vector<std::uint8_t>& expected) {
  double sum = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    sum += std::abs(int{shown[i]} - int{expected[i]});
  return sum / static_cast<double>(expected.size());
}

struct VideoRun {
  const char* name;
  const char* binary;
  const char* options;
  const char* file;
  host::Size size;
  const char* codec;
  const char* pixels;  // ffprobe's name of the pixel format
  std::int64_t hold;   // how long the last screen is held, ns
  bool exact() const { return std::string_view(codec) == "ffv1"; }
};

void PrintTo(const VideoRun& run, std::ostream* out) { *out << run.name; }

class VideoTest : public testing::TestWithParam<VideoRun> {
 protected:
  testsupport::TempDir dir_;
};

TEST_P(VideoTest, FramesShowTheSnapshotsOfTheirRefreshesForTheTimeOfTheRun) {
  if (!capturetest::kVideoBuild) GTEST_SKIP() << "this build makes no videos";
  const VideoRun& run = GetParam();
  const fs::path dir = dir_.path();
  ASSERT_EQ(testsupport::Run(MKLAND_PROGRAM, dir).status, 0);
  const testsupport::Result result =
      testsupport::Run(Quote(run.binary) + " --display=none --seed=3 " + run.options +
                           " --snapshot-dir=snaps --snapshot-every=23 --record=" + run.file,
                       dir);
  ASSERT_TRUE(result.status == 0 || result.status == 124) << result.status << result.err;
  const fs::path video = dir / run.file;
  const Snapshots snapshots = ReadSnapshots(dir / "snaps");
  ASSERT_GT(snapshots.timed.size(), 10u);

  // What every player and site takes, or the archive, shown 4:3.
  EXPECT_EQ(Probe(video, "stream=codec_name,pix_fmt,width,height"),
            (std::vector<std::string>{run.codec, std::to_string(run.size.width),
                                      std::to_string(run.size.height), run.pixels}));
  if (run.exact()) {
    EXPECT_EQ(Probe(video, "stream=display_aspect_ratio").at(0), "4:3");
  }
  // A run cut short is not held.
  EXPECT_EQ(result.status == 124, run.hold == 0) << result.status;

  // The video lasts the run and the hold: its last frame until then, at
  // least a refresh.
  const std::int64_t end = snapshots.exit.time + run.hold;
  const double duration = std::stod(Probe(video, "format=duration").at(0));
  EXPECT_GE(duration, static_cast<double>(end) / 1e9 - 0.001);
  EXPECT_LE(duration, static_cast<double>(end + pc::PeriodStart(1)) / 1e9 + 0.001);

  // A frame only where the picture changed, each at the time of a refresh.
  std::vector<double> starts;
  for (const std::string& line : Probe(video, "frame=pts_time")) starts.push_back(std::stod(line));
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.front(), 0.0);
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
  EXPECT_LE(starts.size(), static_cast<std::size_t>(snapshots.exit.refreshes) + 1);

  // The frame shown at each snapshot's refresh (a millisecond's slack: the
  // container's clock), decoded and scaled down by ffmpeg.
  // The last frame shows the screen at the end.
  std::vector<const host::Snapshot*> shots;
  std::set<std::size_t> chosen;
  std::vector<std::size_t> shownAt;
  for (const auto& [refresh, snapshot] : snapshots.timed) {
    const double time = static_cast<double>(pc::RetraceStart(refresh)) / 1e9;
    const auto after = std::upper_bound(starts.begin(), starts.end(), time + 0.001);
    shots.push_back(&snapshot);
    shownAt.push_back(static_cast<std::size_t>(after - starts.begin()) - 1);
    chosen.insert(shownAt.back());
  }
  shots.push_back(&snapshots.exit);
  shownAt.push_back(starts.size() - 1);
  chosen.insert(shownAt.back());
  std::string select;
  for (const std::size_t index : chosen) {
    if (!select.empty()) select += '+';
    select += "eq(n\\,";
    select += std::to_string(index);
    select += ')';
  }
  const int block = run.exact() ? 1 : kBlock;
  const host::Size small{run.size.width / block, run.size.height / block};
  const testsupport::Result decoded =
      testsupport::Run("ffmpeg -v error -i " + Quote(video.string()) + " -vf " +
                       Quote("select='" + select + "',scale=" + std::to_string(small.width) + ":" +
                             std::to_string(small.height) + ":flags=area") +
                       " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const std::size_t frameBytes = static_cast<std::size_t>(small.width) * small.height * 3;
  ASSERT_EQ(decoded.out.size(), chosen.size() * frameBytes);

  // Each frame of the archive is its snapshot's picture, pixel for pixel.
  // Each of a lossy video matches its snapshot within what coding
  // changes, and where two snapshots in a row differ clearly, it matches
  // its own better.
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const auto order =
        static_cast<std::size_t>(std::distance(chosen.begin(), chosen.find(shownAt[i])));
    const auto* shown =
        reinterpret_cast<const std::uint8_t*>(decoded.out.data()) + order * frameBytes;
    const std::int64_t refresh = shots[i]->refreshes;
    if (run.exact()) {
      EXPECT_TRUE(testsupport::SamePicture(
          Colours(shown, frameBytes / 3), Exact(*shots[i], run.size), run.size.width,
          "frame " + std::to_string(shownAt[i]) + " against refresh " + std::to_string(refresh)));
      continue;
    }
    const std::vector<std::uint8_t> own = Expected(*shots[i], run.size);
    const double difference = MeanDifference(shown, own);
    EXPECT_LT(difference, kCodingDifference) << "refresh " << refresh << ", frame " << shownAt[i];
    if (i == 0) continue;
    const std::vector<std::uint8_t> before = Expected(*shots[i - 1], run.size);
    if (MeanDifference(before.data(), own) > kCodingDifference) {
      EXPECT_LT(difference, MeanDifference(shown, before))
          << "refresh " << refresh << ", frame " << shownAt[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, VideoTest,
    testing::Values(VideoRun{"memorial_mp4",
                             MEMORIAL_PROGRAM,
                             "--keys=4 --console=screen",
                             "run.mp4",
                             {1440, 1080},
                             "h264",
                             "yuv420p",
                             kDefaultHold},
                    VideoRun{"landscape_webm",
                             LANDSCAPE_PROGRAM,
                             "--keys=3 --timeout=12 --record-size=960x720",
                             "run.webm",
                             {960, 720},
                             "vp9",
                             "yuv420p",
                             0},
                    VideoRun{"credits_wide_mp4",
                             MEMORIAL_PROGRAM,
                             "--keys=4,8 --console=screen --record-size=1280x720 /?",
                             "run.mp4",
                             {1280, 720},
                             "h264",
                             "yuv420p",
                             kDefaultHold},
                    VideoRun{
                        "credits_held_webm",
                        MEMORIAL_PROGRAM,
                        "--keys=4,8 --console=screen --record-hold=1.5 --record-size=640x480 /?",
                        "run.webm",
                        {640, 480},
                        "vp9",
                        "yuv420p",
                        1'500'000'000},
                    VideoRun{"memorial_mkv",
                             MEMORIAL_PROGRAM,
                             "--keys=4 --console=screen",
                             "run.mkv",
                             {2880, 400},
                             "ffv1",
                             "bgr0",
                             kDefaultHold},
                    VideoRun{"landscape_mkv",
                             LANDSCAPE_PROGRAM,
                             "--keys=3 --timeout=9",
                             "run.mkv",
                             {2880, 400},
                             "ffv1",
                             "bgr0",
                             0}),
    [](const testing::TestParamInfo<VideoRun>& param) { return std::string(param.param.name); });

// A recording's name is a file's name, whatever FFmpeg would read in it:
// the file of that very name is written (and nothing else: not a file
// the name's tail names, not standard output), and it decodes.
TEST(VideoNames, EveryNameIsAFile) {
  if (!capturetest::kVideoBuild) GTEST_SKIP() << "this build makes no videos";
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "victim.mp4") << "keep me";
  for (const char* name : {"file:victim.mp4", "pipe:1.webm", "rec-12:30.mkv"}) {
    const testsupport::Result run = testsupport::Run(
        Quote(MEMORIAL_PROGRAM) + " --display=none --keys=1 --timeout=10 --record-hold=0 " +
            "--console=screen --record=" + Quote(name),
        dir.path());
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out.find("webm"), std::string::npos) << name << ": the video on standard output";
    EXPECT_LT(run.out.size(), 4096u) << name << ": the video on standard output";
    const std::string address = "file:" + (dir.path() / name).string();
    EXPECT_FALSE(Probe(address, "stream=codec_name").empty()) << name;
  }
  EXPECT_EQ(testsupport::ReadFile(dir.path() / "victim.mp4"), "keep me");
}

// A run killed in the middle leaves a video that decodes up to at most 2
// seconds before the last snapshot written: written as it goes, on disk
// within 2 seconds of video.
class KilledTest : public testing::TestWithParam<const char*> {};

TEST_P(KilledTest, VideoDecodesUpToAMomentBeforeTheKill) {
  if (!capturetest::kVideoBuild) GTEST_SKIP() << "this build makes no videos";
  testsupport::TempDir dir;
  ASSERT_EQ(testsupport::Run(MKLAND_PROGRAM, dir.path()).status, 0);
  const std::string file = std::string("killed.") + GetParam();
  testsupport::Command command;
  command.argv = {LANDSCAPE_PROGRAM,      "--display=none",      "--seed=3",        "--keys=60",
                  "--snapshot-dir=snaps", "--snapshot-every=35", "--record=" + file};
  command.folder = dir.path().string();
  command.output = "/dev/null";
  command.errors = "/dev/null";
  const pid_t child = testsupport::Spawn(command);
  ASSERT_GT(child, 0);
  // Several seconds of the flight, at whatever pace this build runs.
  const fs::path snaps = dir.path() / "snaps";
  const auto refreshesWritten = [&] {
    std::int64_t last = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(snaps, error)) {
      const std::string name = entry.path().stem().string();
      if (name.size() == 7 && name[0] == 'f')
        last = std::max<std::int64_t>(last, std::stoll(name.substr(1)));
    }
    return last;
  };
  for (int wait = 0; wait < 600 && refreshesWritten() < 8 * 70; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The last snapshot may be half written; the one before was done.
  const std::int64_t reached = pc::RetraceStart(refreshesWritten() - 35);
  ASSERT_GT(reached, 5'000'000'000);

  const fs::path video = dir.path() / file;
  const testsupport::Result decoded =
      testsupport::Run("ffmpeg -v error -i " + Quote(video.string()) + " -f null -");
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  std::vector<double> starts;
  for (const std::string& line : Probe(video, "frame=pts_time")) starts.push_back(std::stod(line));
  ASSERT_FALSE(starts.empty());
  EXPECT_GE(starts.back(), static_cast<double>(reached) / 1e9 - 2.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledTest, testing::Values("mp4", "webm", "mkv"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

}  // namespace
