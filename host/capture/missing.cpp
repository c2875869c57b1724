// Snapshots and recordings where their libraries are missing (the browser
// build): none are made, and no recording is read.
#include "host/capture/encoder.h"
#include "host/capture/record.h"
#include "host/capture/snapshot.h"

namespace host {

// Nothing is created on disk: the refusal reaches the caller as nullptr, with `error` naming the
// requested file.
std::unique_ptr<Recording> MakeRecorder(const HostOptions& options, const std::string&,
                                        std::string& error) {
  error = "cannot record '" + options.record + "': this build has no recordings";
  return nullptr;
}

// With no `error` to fill, nullptr is all the caller learns.
std::unique_ptr<Output> MakeSnapshotter(const HostOptions&, const std::string&) { return nullptr; }

// Passes everything on, so a GIF and a video are refused in the same words; only `path` and
// `error` matter there.
std::unique_ptr<Encoder> MakeGifEncoder(const RecordingFormat& format, const std::string& path,
                                        VideoSize size, std::string& error) {
  return MakeVideoEncoder(format, path, size, error);
}

std::unique_ptr<Encoder> MakeVideoEncoder(const RecordingFormat&, const std::string& path,
                                          VideoSize, std::string& error) {
  error = "cannot record '" + path + "': this build has no recordings";
  return nullptr;
}

// The descriptor is neither read nor closed, so it stays the caller's.
std::optional<std::string> GifComment(int, std::string& why) {
  why = "this build reads no recordings";
  return std::nullopt;
}

// Shares the refusal above, `why` included.
std::optional<std::string> VideoComment(int descriptor, std::string& why) {
  return GifComment(descriptor, why);
}

}  // namespace host
