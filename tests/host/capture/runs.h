// What the recording tests share: the snapshots of a run, read back, and
// the comment a recording carries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "host/capture/snapshot.h"

namespace capturetest {

namespace fs = std::filesystem;

// Whether this build makes videos (it does where FFmpeg's libraries were
// found).
constexpr bool kVideoBuild = LOADERS_VIDEO != 0;

// True for a recording name of a video format.
bool IsVideo(const std::string& file);

// The snapshots of a run: fNNNNNN.state by refresh, and exit.state.
struct Snapshots {
  std::map<std::int64_t, host::Snapshot> timed;
  host::Snapshot exit;
};

Snapshots ReadSnapshots(const fs::path& dir);

// The comment of a GIF (its comment extension) or a video (its container's
// "comment" tag, read by ffprobe); "" when it has none.
std::string RecordingComment(const fs::path& path);

}  // namespace capturetest
