// How a video recording ends, read back with Debian's ffmpeg and ffprobe:
// the last frame lasts its whole time in every container (as ffmpeg's
// command line converts it), a last screen of hours is kept, a disk that
// fills at the end keeps the file the run wrote, and neither a kill at the
// end nor a signal before the run leaves a file that is not a recording.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/capture/runs.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Quote;

// A refresh and a little: what a container's clock may move an end by.
constexpr double kEndSlack = 0.02;

// The length of a video as ffprobe gives it, s; -1 when it cannot be read.
double Duration(const fs::path& video) {
  const testsupport::Result probe = testsupport::Run(
      "timeout 60 ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " +
      Quote(video.string()));
  return probe.status == 0 && !probe.out.empty() ? std::stod(probe.out) : -1;
}

// True when ffprobe decodes every frame of the video (at least one)
// without a word. (ffmpeg's command line would also judge the frame rate
// it guesses from the first frames' times.)
bool Decodes(const fs::path& video, std::string& said) {
  const testsupport::Result decoded = testsupport::Run(
      "timeout 120 ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of default=nw=1:nk=1 " +
      Quote(video.string()));
  said = decoded.err;
  return decoded.status == 0 && decoded.err.empty() && std::atoi(decoded.out.c_str()) > 0;
}

// The names in a folder.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

std::string Memorial(const std::string& options) {
  return "timeout 300 " + Quote(MEMORIAL_PROGRAM) + " --display=none --seed=1 --console=screen " +
         options;
}

class VideoEnd : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!capturetest::kVideoBuild) GTEST_SKIP() << "this build makes no videos";
  }
  // The recording's name, and the options that keep its frames small.
  std::string File(const std::string& stem) const { return stem + "." + GetParam(); }
  std::string Small() const {
    return std::string(GetParam()) == "mkv" ? "" : " --record-size=640x480";
  }
  testsupport::TempDir dir_;
};

// Converted by ffmpeg's command line, the recording lasts as long as it
// does: its last frame shows the held last screen for the whole hold.
TEST_P(VideoEnd, ConvertedItLastsAsLong) {
  const std::string file = File("held");
  const testsupport::Result run = testsupport::Run(
      Memorial("--keys=2 --record-hold=3" + Small() + " --record=" + file), dir_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const testsupport::Result converted = testsupport::Run(
      "timeout 120 ffmpeg -v error -i " + file + " -c:v libx264 -preset ultrafast converted.mp4",
      dir_.path());
  ASSERT_EQ(converted.status, 0) << converted.err;
  const double recorded = Duration(dir_.path() / file);
  EXPECT_GT(recorded, 7.0);
  EXPECT_NEAR(Duration(dir_.path() / "converted.mp4"), recorded, kEndSlack);
}

// A last screen held for hours (an MP4 frame lasts less than 2^31 ticks of
// its track's clock, 4.7 hours at 125875 Hz) is kept whole.
TEST_P(VideoEnd, LastScreenOfHoursIsKept) {
  const std::string file = File("hours");
  const testsupport::Result run = testsupport::Run(
      Memorial("--keys=2 --record-hold=17100" + Small() + " --record=" + file), dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NEAR(Duration(dir_.path() / file), 17104.09, kEndSlack) << run.err;
}

// The descriptors of a process that name files of `folder` other than
// `except`, by number.
std::set<std::string> FilesOpenIn(pid_t process, const fs::path& folder, const fs::path& except) {
  std::set<std::string> open;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target != except && target.string().rfind(folder.string() + "/", 0) == 0)
      open.insert(entry.path().filename().string());
  }
  return open;
}

// The largest file of `folder` but `except` a process has open beside
// those in `during`, by its descriptor (named or not), bytes.
std::uintmax_t LargestOtherFile(pid_t process, const fs::path& folder, const fs::path& except,
                                const std::set<std::string>& during) {
  std::uintmax_t largest = 0;
  for (const std::string& descriptor : FilesOpenIn(process, folder, except)) {
    std::error_code error;
    const std::uintmax_t size =
        during.contains(descriptor)
            ? 0
            : fs::file_size("/proc/" + std::to_string(process) + "/fd/" + descriptor, error);
    if (!error) largest = std::max(largest, size);
  }
  return largest;
}

// Killed while it writes the whole container at the end (another file of
// its folder than the recording, opened after the exit snapshot, which
// grows to the recording's size), at moments spread over that copy, the run leaves the
// recording and nothing beside it. The run is stopped before the kill: one
// stopped once the copy has its hidden name (the instant between naming it
// and renaming it over the recording, which a loaded machine may stretch)
// is let go on and the moment tried again with a new run.
TEST_P(VideoEnd, KillAtTheEndLeavesNothingBeside) {
  const fs::path dir = dir_.path();
  ASSERT_EQ(testsupport::Run(MKLAND_PROGRAM, dir).status, 0);
  const std::string file = File("killed");
  testsupport::Command command;
  command.argv = {LANDSCAPE_PROGRAM, "--display=none",       "--seed=1",
                  "--keys=10",       "--snapshot-dir=snaps", "--record=" + file};
  if (!Small().empty()) command.argv.push_back(Small().substr(1));
  command.folder = dir.string();
  const std::set<std::string> expected = {"LANDSCAP.DTA", file, "snaps"};
  for (const double part : {0.1, 0.4, 0.7}) {
    bool killed = false;
    for (int attempt = 0; attempt < 3 && !killed; ++attempt) {
      fs::remove(dir / file);
      fs::remove_all(dir / "snaps");
      const pid_t child = testsupport::Spawn(command);
      ASSERT_GT(child, 0);
      for (int wait = 0; wait < 60000 && !fs::exists(dir / "snaps" / "exit.state"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The copy grows to about the size of the file the run wrote.
      const auto whole = static_cast<double>(fs::file_size(dir / file));
      const std::set<std::string> during = FilesOpenIn(child, dir, dir / file);
      bool copying = false;
      for (int wait = 0; wait < 200000 && !copying && waitpid(child, nullptr, WNOHANG) == 0;
           ++wait) {
        copying =
            static_cast<double>(LargestOtherFile(child, dir, dir / file, during)) >= part * whole;
        if (!copying) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      kill(child, SIGSTOP);
      int state = 0;
      waitpid(child, &state, WUNTRACED);
      if (!WIFSTOPPED(state)) continue;  // it ended by itself first
      killed = Names(dir) == expected;
      kill(child, killed ? SIGKILL : SIGCONT);
      ASSERT_TRUE(testsupport::Wait(child, 30));
      EXPECT_TRUE(copying) << "no copy reached " << part << " of the recording";
      if (killed) {
        EXPECT_EQ(Names(dir), expected) << "killed with " << part << " of the copy written";
      }
    }
    EXPECT_TRUE(killed) << "no run stopped with " << part << " of the copy written and unnamed";
  }
}

// A signal in the first moments of a run (while FFmpeg's libraries load
// and the codec opens) ends it before it starts, by that signal: the file
// is gone, or, once the run has started, a recording that decodes. The
// same name can be recorded again.
TEST_P(VideoEnd, SignalAtTheStartLeavesNoBrokenFile) {
  const std::string file = File("early");
  for (int delay = 0; delay <= 90; delay += 10) {
    testsupport::Command command;
    command.argv = {MEMORIAL_PROGRAM, "--display=none", "--keys=2", "--record=" + file};
    command.folder = dir_.path().string();
    const pid_t child = testsupport::Spawn(command);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(child, SIGTERM);
    const std::optional<testsupport::Ended> ended = testsupport::Wait(child, 60);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 128 + SIGTERM) << delay << " ms";
    std::string said;
    if (fs::exists(dir_.path() / file)) {
      EXPECT_TRUE(Decodes(dir_.path() / file, said)) << delay << " ms: " << said;
    }
    fs::remove(dir_.path() / file);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoEnd, testing::Values("mp4", "webm", "mkv"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// A private mount namespace in which a tmpfs of `bytes` is mounted on
// `folder`, where `command` runs; what it leaves is copied out by the
// command itself (the mount goes with the namespace). Unprivileged: a user
// namespace of its own maps the user to its root.
testsupport::Result OnDiskOf(std::int64_t bytes, const fs::path& folder,
                             const std::string& command) {
  const std::string inside = "mount -t tmpfs -o size=" + std::to_string(bytes) + " disk " +
                             Quote(folder.string()) + " && cd " + Quote(folder.string()) + " && " +
                             command;
  return testsupport::Run("timeout 300 unshare --user --map-root-user --mount sh -c " +
                          Quote(inside));
}

bool HaveTmpfsOfOurOwn() {
  const testsupport::TempDir dir;
  return testsupport::HaveProgram("unshare") && OnDiskOf(1 << 20, dir.path(), "true").status == 0;
}

// A disk that fills while the whole container is written at the end: the
// file the run wrote stays and plays, without its index and metadata, and
// the status is 74. The end needs room for no more than one more copy of
// the recording.
TEST(VideoFullDisk, AtTheEndTheFileTheRunWroteStays) {
  if (!capturetest::kVideoBuild) GTEST_SKIP() << "this build makes no videos";
  if (!HaveTmpfsOfOurOwn()) GTEST_SKIP() << "no tmpfs in a namespace of our own";
  testsupport::TempDir dir;
  const std::string record = Memorial("--keys=4 --record=full.mp4");
  ASSERT_EQ(testsupport::Run(record, dir.path()).status, 0);
  const auto whole = static_cast<std::int64_t>(fs::file_size(dir.path() / "full.mp4"));
  fs::remove(dir.path() / "full.mp4");
  fs::create_directory(dir.path() / "disk");
  const std::string copyOut =
      "; status=$?; ls -A >../names; cp full.mp4 .. 2>/dev/null; "
      "exit $status";

  // Room for the run's file, not for a second copy.
  const testsupport::Result full = OnDiskOf(whole * 3 / 2, dir.path() / "disk", record + copyOut);
  EXPECT_EQ(full.status, 74) << full.err;
  EXPECT_NE(full.err.find("memorial: cannot write 'full.mp4': No space left on device (the file "
                          "stays as the run wrote it: it plays, but its index and metadata are "
                          "missing)\n"),
            std::string::npos)
      << full.err;
  EXPECT_EQ(testsupport::ReadFile(dir.path() / "names"), "full.mp4\n");
  std::string said;
  EXPECT_TRUE(Decodes(dir.path() / "full.mp4", said)) << said;
  EXPECT_GT(Duration(dir.path() / "full.mp4"), 8.0);
  EXPECT_EQ(capturetest::RecordingComment(dir.path() / "full.mp4"), "");
  const auto kept = static_cast<std::int64_t>(fs::file_size(dir.path() / "full.mp4"));
  fs::remove(dir.path() / "full.mp4");

  // Room for the run's file and one more copy, and a few pages.
  const testsupport::Result room =
      OnDiskOf(kept + whole + (64 << 10), dir.path() / "disk", record + copyOut);
  EXPECT_EQ(room.status, 0) << room.err;
  EXPECT_EQ(capturetest::RecordingComment(dir.path() / "full.mp4").rfind("?program=memorial", 0),
            0u);
}

}  // namespace
