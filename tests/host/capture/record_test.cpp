// --record: the GIF of a headless run, read back with giflib, against the
// snapshots of the same run: frame count and size, delays, total time and
// every pixel.
#include "platform/host/capture/record.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host/capture/snapshot.h"
#include "platform/host/startup.h"
#include "platform/pc.h"
#include "platform/picture.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<std::uint32_t>;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::int64_t kCs = 10'000'000;  // ns

std::int64_t Cs(std::int64_t ns) { return (ns + kCs / 2) / kCs; }

// A picture of either mode on the 640x480 frame, nearest pixels.
Frame Scaled(const host::Snapshot& snapshot) {
  const pc::Picture picture = pc::Render(host::MachineOf(snapshot));
  Frame frame(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      frame[static_cast<std::size_t>(y * kWidth + x)] = picture.pixels[static_cast<std::size_t>(
          y * picture.height / kHeight * picture.width + x * picture.width / kWidth)];
    }
  }
  return frame;
}

// "" when the frames are the same, else where they differ (for messages).
std::string Differences(const Frame& shown, const Frame& expected) {
  if (shown.size() != expected.size()) return "sizes differ";
  std::size_t count = 0, first = 0;
  for (std::size_t i = shown.size(); i-- > 0;) {
    if (shown[i] != expected[i]) {
      ++count;
      first = i;
    }
  }
  if (count == 0) return "";
  char text[120];
  std::snprintf(text, sizeof text, "%zu pixels differ, first at (%zu, %zu): %06X instead of %06X",
                count, first % kWidth, first / kWidth, shown[first], expected[first]);
  return text;
}

struct GifFrame {
  int left, top, width, height;
  int delay;           // centiseconds
  int colours;         // entries of the colour table it uses
  bool local;          // it carries a local colour table
  std::int64_t start;  // centiseconds from the start
  Frame shown;         // the whole picture once it is drawn
};

// Every frame of the GIF as a viewer shows it.
std::vector<GifFrame> ReadGif(const fs::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  std::vector<GifFrame> frames;
  Frame canvas(static_cast<std::size_t>(kWidth) * kHeight);
  std::int64_t time = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    EXPECT_TRUE(desc.Left >= 0 && desc.Top >= 0 && desc.Width > 0 && desc.Height > 0 &&
                desc.Left + desc.Width <= kWidth && desc.Top + desc.Height <= kHeight)
        << "frame " << i;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int index = image.RasterBits[y * desc.Width + x];
        EXPECT_LT(index, map->ColorCount);
        const GifColorType c = map->Colors[index];
        canvas[static_cast<std::size_t>((desc.Top + y) * kWidth + desc.Left + x)] =
            std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
      }
    }
    frames.push_back({desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime,
                      map->ColorCount, desc.ColorMap != nullptr, time, canvas});
    time += control.DelayTime;
  }
  DGifCloseFile(gif, &error);
  return frames;
}

// The snapshots of a run: fNNNNNN.state by refresh, and exit.state.
struct Snapshots {
  std::map<std::int64_t, host::Snapshot> timed;
  host::Snapshot exit;
};

Snapshots ReadSnapshots(const fs::path& dir) {
  Snapshots snapshots;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".state" || name.starts_with("mode-")) continue;
    const std::optional<host::Snapshot> snapshot = host::ReadSnapshotFile(entry.path().string());
    EXPECT_TRUE(snapshot) << name;
    if (!snapshot) continue;
    if (name == "exit.state") {
      snapshots.exit = *snapshot;
    } else {
      snapshots.timed[snapshot->refreshes] = *snapshot;
    }
  }
  return snapshots;
}

// The recording of a run with --snapshot-every=2 against its snapshots.
void CheckRecording(const fs::path& gifPath, const fs::path& snapshotDir) {
  const std::vector<GifFrame> frames = ReadGif(gifPath);
  const Snapshots snapshots = ReadSnapshots(snapshotDir);
  ASSERT_FALSE(frames.empty());
  ASSERT_FALSE(snapshots.timed.empty());
  const std::int64_t end = snapshots.exit.time;

  // The delays add up to the emulated time of the run.
  const GifFrame& last = frames.back();
  EXPECT_LE(std::abs((last.start + last.delay) * kCs - end), kCs);

  // What was on the display at every second refresh, and at the end.
  std::vector<std::pair<std::int64_t, Frame>> samples;
  for (const auto& [refresh, snapshot] : snapshots.timed) {
    ASSERT_EQ(refresh % 2, 0);
    samples.emplace_back(Cs(pc::RetraceStart(refresh)), Scaled(snapshot));
  }
  const Frame final = Scaled(snapshots.exit);
  EXPECT_EQ(Differences(last.shown, final), "") << "the last frame is the screen at the end";

  // A frame per change of picture: identical refreshes are one frame, and
  // a last one shorter than 2 cs gives way to the end's picture.
  std::size_t changes = 1;
  for (std::size_t i = 1; i < samples.size(); ++i)
    changes += samples[i].second != samples[i - 1].second;
  if (final != samples.back().second && Cs(end) - samples.back().first >= 2) ++changes;
  EXPECT_EQ(frames.size(), changes);

  std::size_t at = 0;  // the frame shown at a sample's time
  for (const auto& [time, picture] : samples) {
    while (at + 1 < frames.size() && frames[at + 1].start <= time) ++at;
    if (Cs(end) - time < 2 && at + 1 == frames.size()) continue;  // may have given way
    ASSERT_EQ(Differences(frames[at].shown, picture), "")
        << "sample at " << time << " cs, frame " << at;
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i + 1 < frames.size()) {
      EXPECT_GE(frames[i].delay, 2) << "frame " << i;
    }
    if (i > 0) {
      EXPECT_NE(frames[i].shown, frames[i - 1].shown) << "frame " << i;
    }
  }
}

class RecordTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("record_test_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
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
  pc::Delay(1500);
  pc::SetVideoMode(pc::kTextMode);
  for (int row = 0; row < 25; row += 3)
    PokeLine(row, "line " + std::to_string(row), static_cast<std::uint8_t>(row % 15 + 1));
  pc::Delay(300);
  PokeLine(24, "written at the end", 0x4F);
}

TEST_F(RecordTest, SceneMatchesItsSnapshots) {
  const std::string gif = (dir_ / "scene.gif").string();
  const std::string snaps = (dir_ / "snaps").string();
  ASSERT_EQ(host::RunProgram({"--display=none", "--seed=1", "--record=" + gif,
                              "--snapshot-dir=" + snaps, "--snapshot-every=2"},
                             {"scene", "a recording test"}, Scene),
            0);
  CheckRecording(gif, snaps);

  const std::vector<GifFrame> frames = ReadGif(gif);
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
// carried on by further frames, and the total still matches.
TEST_F(RecordTest, StillScreenLongerThanAGifDelay) {
  const std::string gif = (dir_ / "still.gif").string();
  ASSERT_EQ(host::RunProgram({"--display=none", "--record=" + gif}, {"scene", "a recording test"},
                             [] {
                               PokeLine(3, "still", 0x0A);
                               for (int minute = 0; minute < 12; ++minute) pc::Delay(60000);
                             }),
            0);
  const std::vector<GifFrame> frames = ReadGif(gif);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].delay, 65535);
  EXPECT_EQ(frames[1].delay, 72000 - 65535);
  EXPECT_EQ(frames[1].width * frames[1].height, 1);
  EXPECT_EQ(frames[1].shown, frames[0].shown);
}

TEST_F(RecordTest, UnwritableFileIsAnErrorAtStart) {
  std::string error;
  const std::string path = (dir_ / "missing" / "run.gif").string();
  EXPECT_EQ(host::MakeRecorder(path, error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  static bool ran;
  ran = false;
  EXPECT_EQ(host::RunProgram({"--display=none", "--record=" + path}, {"scene", "a recording test"},
                             [] { ran = true; }),
            2);
  EXPECT_FALSE(ran);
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
  ASSERT_EQ(testsupport::Run(MKLAND_PATH, dir_).status, 0);
  const testsupport::Result result =
      testsupport::Run(testsupport::Quote(run.binary) + " --display=none --seed=1 " + run.options +
                           " --snapshot-dir=snaps --snapshot-every=2 --record=run.gif",
                       dir_);
  ASSERT_TRUE(result.status == 0 || result.status == 124) << result.status << result.err;
  CheckRecording(dir_ / "run.gif", dir_ / "snaps");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramRecordTest,
    testing::Values(ProgramRun{"landscape", LANDSCAPE_PATH, "--keys=3 --timeout=40"},
                    ProgramRun{"memorial", MEMORIAL_PATH, "--keys=4 --timeout=40 --console=screen"},
                    ProgramRun{"credits", MEMORIAL_PATH,
                               "--keys=1,2 --timeout=10 --console=screen /?"}),
    [](const testing::TestParamInfo<ProgramRun>& param) { return std::string(param.param.name); });

}  // namespace
