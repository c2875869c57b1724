// Snapshots and recordings where their libraries are missing (the browser
// build): none are made.
#include "host/capture/encoder.h"
#include "host/capture/record.h"
#include "host/capture/snapshot.h"

namespace host {

std::unique_ptr<Recording> MakeRecorder(const HostOptions& options, const std::string&,
                                        std::string& error) {
  error = "cannot record '" + options.record + "': this build has no recordings";
  return nullptr;
}

std::unique_ptr<Output> MakeSnapshotter(const HostOptions&, const std::string&) { return nullptr; }

std::optional<std::string> GifComment(const std::string&, std::string& why) {
  why = "this build reads no recordings";
  return std::nullopt;
}

std::optional<std::string> VideoComment(const std::string&, std::string& why) {
  why = "this build reads no recordings";
  return std::nullopt;
}

}  // namespace host
