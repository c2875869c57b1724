// A video container being written to a file through FFmpeg's libraries,
// with one video stream on the recording's clock.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/capture/video/codec.h"
#include "host/capture/video/ffmpeg.h"

namespace host {

// The recording's clock: 125875 Hz, on which a refresh of the PC (25.175
// MHz / (800 x 449)) lasts exactly 1796 ticks; and that refresh rate.
constexpr AVRational kVideoTick = {1, 125875};
constexpr AVRational kRefreshRate = {125875, 1796};

// A container's own settings (FFmpeg's names and values).
using ContainerSettings = FfmpegSettings;

class Container {
 public:
  Container() = default;
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // Opens the file at `path` as the container `name` (FFmpeg's) for the
  // frames of `codec`, with `comment` unless empty, and writes the header;
  // false with `why` set. Frames read back from a file come with the
  // codec's header as that file holds it (`stored`), which then replaces
  // the codec's own. FFmpeg reads a bare name as an address ("pipe:1",
  // "rec-12:30.webm"): it is given "file:" and the absolute path.
  bool Open(const char* name, const std::string& path, const AVCodecContext* codec,
            const AVCodecParameters* stored, const std::string& comment,
            const ContainerSettings& settings, std::string& why);

  // Writes `packet` (in kVideoTick), which keeps its times.
  bool Write(AVPacket* packet, std::string& why);

  // Writes out what the container holds back, to the disk.
  bool Sync(std::string& why);

  // Writes the trailer and closes the file; false with `why` set.
  bool Finish(std::string& why);

 private:
  bool TakeHeader(const AVCodecParameters& stored);
  bool Close(std::string& why);

  AVFormatContext* out_ = nullptr;
  AVStream* stream_ = nullptr;
};

}  // namespace host
