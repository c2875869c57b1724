// Snapshots and recordings where their libraries are missing (the browser
// build): none are made.
#include "platform/host/capture/record.h"
#include "platform/host/capture/snapshot.h"

namespace host {

std::unique_ptr<pc::Observer> MakeRecorder(const std::string& path, std::string& error) {
  error = "cannot record '" + path + "': this build has no recordings";
  return nullptr;
}

std::unique_ptr<pc::Observer> MakeSnapshotter(const pc::HostOptions&) { return nullptr; }

}  // namespace host
