// What the recording tests share (the seeking tests too): the snapshots of
// a run, read back, a GIF's frames as a viewer shows them, a snapshot's
// picture at a recording's size, and the comment a recording carries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// A recording's picture: 640x480 pixels of 0xRRGGBB.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
using Frame = std::vector<std::uint32_t>;

// A snapshot's picture of either mode on a recording's frame, nearest
// pixels.
Frame Scaled(const host::Snapshot& snapshot);

struct GifFrame {
  int left, top, width, height;
  int delay;           // centiseconds
  int colours;         // entries of the colour table it uses
  bool local;          // it carries a local colour table
  std::int64_t start;  // centiseconds from the start
  Frame shown;         // the whole picture once it is drawn
};

struct Gif {
  std::vector<GifFrame> frames;
  bool loopsForEver = false;  // a NETSCAPE2.0 block with a loop count of 0 before the frames
};

// Every frame of a GIF of the recorder's as a viewer shows it; a test
// failure where the file breaks what the recorder writes (its size, the
// frames drawn over one another, no transparency, colours in the table).
Gif ReadGif(const fs::path& path);

// The comment of a GIF (its comment extension) or a video (its container's
// "comment" tag, read by ffprobe); "" when it has none.
std::string RecordingComment(const fs::path& path);

}  // namespace capturetest
