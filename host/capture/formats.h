// The recording formats: one table, read by --record and --help, the
// recorder and the replay. A new format is a row of it (formats.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Encoder;
struct VideoCodec;

// The picture size of a video recording (--record-size).
struct VideoSize {
  int width = 0;
  int height = 0;
};
// Where --record-size does not say: the 4:3 picture of a 1080-line video.
constexpr VideoSize kDefaultVideoSize = {1440, 1080};
// The largest --record-size: the coder's pictures grow with the area.
constexpr VideoSize kLargestVideoSize = {3840, 2160};

struct RecordingFormat {
  std::string_view ending;  // of the file's name, in small letters: ".gif"
  std::string_view what;    // for --help: "exact colours"
  bool sized;               // its pictures take --record-size
  bool written;             // this build writes it
  // Its writer, for a file at `path` (which must not exist) with pictures
  // of `size`; nullptr with `error`.
  std::unique_ptr<Encoder> (*make)(const RecordingFormat& format, const std::string& path,
                                   VideoSize size, std::string& error);
  // The comment a recording carries (its run's address, then its options),
  // read from the open regular file `descriptor`; nullopt with `why`.
  std::optional<std::string> (*comment)(int descriptor, std::string& why);
  const VideoCodec* codec;  // a video's, for its writer; nullptr for others
};

const std::vector<RecordingFormat>& RecordingFormats();

// The format a file name's ending names, in either case; nullptr for none.
const RecordingFormat* FormatOfFile(std::string_view name);

// The endings, "FILE.gif, FILE.mp4 or FILE.webm" with `prefix` "FILE".
std::string FormatEndings(std::string_view prefix);

// The run's address that the recording at `path` carries: the comment's
// line that starts with '?'. nullopt with `why` when the file is not a
// recording this build reads (a regular file, opened without blocking, so
// that a FIFO or a device is refused rather than waited on), or its
// metadata names no run.
std::optional<std::string> RecordedAddress(const std::string& path, std::string& why);

// The most a recording's comment may hold: a run's address and its
// options, with room; a longer one names no run this build replays.
constexpr std::size_t kLongestComment = 4 << 20;

}  // namespace host
