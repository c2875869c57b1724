/*
 * Reads back what a run left on disk, so that tests can compare it. One path decodes a folder's
 * state files into snapshots; the other takes the comment out of a recording, through ffprobe or
 * giflib according to its extension.
 */
#include "tests/host/capture/runs.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace capturetest {

bool IsVideo(const std::string& file) { return fs::path(file).extension() != ".gif"; }

Snapshots ReadSnapshots(const fs::path& dir) {
  Snapshots snapshots;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Passes over pictures and names such as mode-1.state, which belong to no refresh.
    if (entry.path().extension() != ".state" || name.starts_with("mode-")) continue;
    const std::optional<host::Snapshot> snapshot = host::ReadSnapshotFile(entry.path().string());
    EXPECT_TRUE(snapshot) << name;
    if (!snapshot) continue;
    if (name == "exit.state") {
      snapshots.exit = *snapshot;
    } else {
      // The key is the count stored in the snapshot, not the number in its name; the map puts the
      // folder's unspecified order right.
      snapshots.timed[snapshot->refreshes] = *snapshot;
    }
  }
  return snapshots;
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
    // A failed slurp still leaves an open handle to close.
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return "";
  }
  // A comment after the last frame is kept with the file's own blocks.
  std::string comment;
  for (int i = 0; i < gif->ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = gif->ExtensionBlocks[i];
    // GIF data blocks hold at most 255 bytes, so 600 bytes come as 255, 255 and 90; a continuation
    // before any comment text belongs to another extension.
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
