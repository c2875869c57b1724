// The recording formats, one row each: what options, --help, the recorder
// and the replay know of a format is here.
#include "host/capture/formats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/capture/encoder.h"
#include "host/capture/video/codec.h"

namespace host {
namespace {

// Each video codes a frame as it comes and keeps none back (no
// look-ahead, no reordering), so that what the run has shown is in the
// file within the second, and memory stays a few frames: x264's default
// quality at a fast preset, tuned for no latency; VP9 in libvpx's
// real-time mode at speed 8, in tile columns coded on threads of their
// own, at a quality that keeps edges of single pixels; FFV1 version 3 with
// a CRC in each slice, every frame a key frame. Of the WebM coders of
// Debian's FFmpeg, VP9 is the one that keeps up with a flight over the
// landscape (bench/record_bench.cpp): about 3 times its pace at 1440x1080
// on 2 CPUs and 1.4 times at 3840x2160 on 4, where libaom's AV1 at its
// real-time speed 10 reaches 1.3 to 1.9 times and half; it holds more
// memory (some 190 MB at 1440x1080, AV1 125 MB, most of it a buffer of
// tokens as large as the picture), and SVT-AV1, as fast, 170 MB to 1.1 GB. While the run writes it,
// an MP4 is fragmented (a fragment a second) and Matroska has clusters of a second, so that a file
// cut off still plays; written whole at the end, an MP4 has its index first, so that players on the
// web start before the whole file has come.
const VideoCodec kH264 = {
    "mp4",
    "libx264",
    false,
    {{"preset", "veryfast"}, {"tune", "zerolatency"}, {"crf", "23"}},
    {{"movflags", "empty_moov+default_base_moof"}, {"frag_duration", "1000000"}},
    {{"movflags", "+faststart"}}};
const VideoCodec kVp9 = {"webm",
                         "libvpx-vp9",
                         false,
                         {{"deadline", "realtime"},
                          {"cpu-used", "8"},
                          {"lag-in-frames", "0"},
                          {"row-mt", "1"},
                          {"tile-columns", "2"},
                          {"crf", "36"},
                          {"b", "0"}},
                         {{"cluster_time_limit", "1000"}},
                         {}};
const VideoCodec kFfv1 = {"matroska",
                          "ffv1",
                          true,
                          {{"slicecrc", "1"}, {"slices", "4"}},
                          {{"cluster_time_limit", "1000"}},
                          {}};

constexpr bool kRecordings = LOADERS_RECORDINGS != 0;  // GIFs: giflib, in every native build
constexpr bool kVideos = LOADERS_VIDEOS != 0;          // FFmpeg's headers were there

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower;
}

// The line of `comment` that starts with '?'.
std::optional<std::string> AddressIn(const std::string& comment) {
  for (std::size_t start = 0; start < comment.size();) {
    std::size_t end = comment.find('\n', start);
    if (end == std::string::npos) end = comment.size();
    if (comment[start] == '?') return comment.substr(start, end - start);
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<RecordingFormat>& RecordingFormats() {
  static const std::vector<RecordingFormat> formats = {
      {".gif", "exact colours", false, kRecordings, MakeGifEncoder, GifComment, nullptr},
      {".mp4", "H.264", true, kVideos, MakeVideoEncoder, VideoComment, &kH264},
      {".webm", "VP9", true, kVideos, MakeVideoEncoder, VideoComment, &kVp9},
      {".mkv", "lossless FFV1, the PC's own pixels shown 4:3, for archives", false, kVideos,
       MakeVideoEncoder, VideoComment, &kFfv1},
  };
  return formats;
}

const RecordingFormat* FormatOfFile(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name[dot - 1] == '/') return nullptr;
  const std::string ending = Lower(name.substr(dot));
  for (const RecordingFormat& format : RecordingFormats()) {
    if (format.ending == ending) return &format;
  }
  return nullptr;
}

std::string FormatEndings(std::string_view prefix) {
  const std::vector<RecordingFormat>& formats = RecordingFormats();
  std::string text;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) text += i + 1 == formats.size() ? " or " : ", ";
    text += std::string(prefix) + std::string(formats[i].ending);
  }
  return text;
}

std::optional<std::string> RecordedAddress(const std::string& path, std::string& why) {
  const RecordingFormat* format = FormatOfFile(path);
  if (format == nullptr) {
    why = "neither an address (?program=...) nor a recording (" + FormatEndings("") + ")";
    return std::nullopt;
  }
  // Without blocking: a FIFO named like a recording would wait forever.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> comment;
  if (fstat(descriptor, &info) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else {
    comment = format->comment(descriptor, why);
  }
  close(descriptor);
  if (!comment) return std::nullopt;
  std::optional<std::string> address = AddressIn(*comment);
  if (!address) why = "its metadata names no run";
  return address;
}

}  // namespace host
