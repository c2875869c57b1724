// A video format as FFmpeg's libraries make it: the container and the
// codec by FFmpeg's names, with their settings. Plain data, for the table
// of recording formats (formats.cpp); the video encoder (video.cpp) makes
// any of them.
#pragma once

#include <utility>
#include <vector>

namespace host {

// Settings by FFmpeg's names and values.
using FfmpegSettings = std::vector<std::pair<const char*, const char*>>;

struct VideoCodec {
  const char* container;  // FFmpeg's muxer
  const char* encoder;    // FFmpeg's encoder
  // The machine's own picture, exact, in RGB, each pixel a block of the
  // frame; else scaled as the window scales it, in 4:2:0 colour.
  bool archive;
  FfmpegSettings codec;
  FfmpegSettings live;   // the container's while the run writes it: readable when cut off
  FfmpegSettings whole;  // the container's when written whole at the end
};

}  // namespace host
