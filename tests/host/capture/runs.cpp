/*
 * Reads back what a recorded run leaves on disk, so that tests can compare it with what they
 * expect. State files are decoded into snapshots keyed by refresh, and a snapshot can be rendered
 * and stretched to the 640x480 frame that GIF frames are compared on. A GIF is replayed image by
 * image onto one canvas, while the comment comes from giflib's blocks or from ffprobe, depending
 * on the extension. Broken files are reported through non-fatal expectations, so a caller may
 * still receive an empty or partial result.
 */
#include "tests/host/capture/runs.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include "platform/picture.h"
#include "tests/support/process.h"

namespace capturetest {
namespace {

// The loop block among the first frame's extensions: the application
// name, then a sub-block 1, count low, count high.
bool LoopsForEver(const SavedImage& first) {
  // The name and its data are neighbouring blocks, so the search stops one short of the end; with
  // fewer than two blocks it never starts.
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& name = first.ExtensionBlocks[i];
    const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
    if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(name.Bytes), 11) == "NETSCAPE2.0" &&
        data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
      return true;
  }
  return false;
}

}  // namespace

bool IsVideo(const std::string& file) { return fs::path(file).extension() != ".gif"; }

Snapshots ReadSnapshots(const fs::path& dir) {
  Snapshots snapshots;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Without the prefix check a mode snapshot would land in the timed map and could replace the
    // one of the same refresh.
    if (entry.path().extension() != ".state" || name.starts_with("mode-")) continue;
    const std::optional<host::Snapshot> snapshot = host::ReadSnapshotFile(entry.path().string());
    EXPECT_TRUE(snapshot) << name;
    if (!snapshot) continue;
    if (name == "exit.state") {
      snapshots.exit = *snapshot;
    } else {
      // The key is the refresh count stored in the file, not the digits of its name.
      snapshots.timed[snapshot->refreshes] = *snapshot;
    }
  }
  return snapshots;
}

Frame Scaled(const host::Snapshot& snapshot) {
  const pc::Picture picture = pc::Render(host::MachineOf(snapshot));
  Frame frame(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The source row is rounded down before it is multiplied by the width, or the index would
      // fall inside a wrong row. For a 320x200 picture, x = 639 gives column 319 and y = 479 gives
      // row 199.
      frame[static_cast<std::size_t>(y * kWidth + x)] = picture.pixels[static_cast<std::size_t>(
          y * picture.height / kHeight * picture.width + x * picture.width / kWidth)];
    }
  }
  return frame;
}

Gif ReadGif(const fs::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (gif == nullptr) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  Gif result;
  result.loopsForEver = gif->ImageCount > 0 && LoopsForEver(gif->SavedImages[0]);
  // One canvas serves all images: each draws only its own rectangle, and the rest keeps what
  // earlier images left.
  Frame canvas(static_cast<std::size_t>(kWidth) * kHeight);
  std::int64_t time = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    // An image's own colour table takes precedence over the file's shared one.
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
    // The canvas is copied as it stands now, and the start excludes this frame's own delay: delays
    // of 5 and 7 give starts 0, 5 and 12.
    result.frames.push_back({desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime,
                             map->ColorCount, desc.ColorMap != nullptr, time, canvas});
    time += control.DelayTime;
  }
  DGifCloseFile(gif, &error);
  return result;
}

std::string RecordingComment(const fs::path& path) {
  if (path.extension() != ".gif") {
    const testsupport::Result probe = testsupport::Run(
        "ffprobe -v error -show_entries format_tags=comment -of default=nw=1:nk=1 " +
        testsupport::Quote(path.string()));
    std::string comment = probe.out;
    while (!comment.empty() && comment.back() == '\n') comment.pop_back();
    return comment;
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return "";
  }
  // A comment after the last frame is kept with the file's own blocks.
  std::string comment;
  for (int i = 0; i < gif->ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = gif->ExtensionBlocks[i];
    // Long comments are split into blocks of at most 255 bytes, so 300 bytes arrive as 255 and 45.
    // A continuation counts only once comment text has been found.
    if (block.Function == COMMENT_EXT_FUNC_CODE ||
        (block.Function == CONTINUE_EXT_FUNC_CODE && !comment.empty())) {
      comment.append(reinterpret_cast<const char*>(block.Bytes),
                     static_cast<std::size_t>(block.ByteCount));
    }
  }
  DGifCloseFile(gif, &error);
  return comment;
}

}  // namespace capturetest
