// Machine snapshots: the .state format and the picture beside it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/output.h"
#include "host/options.h"
#include "platform/display.h"

namespace host {

// The fields of a .state file (little-endian, 68796 bytes).
struct Snapshot {
  std::uint8_t mode = 0;
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorRow = 0;
  std::uint8_t keysWaiting = 0;
  std::int64_t time = 0;
  std::int64_t refreshes = 0;
  std::array<std::uint8_t, 64000> frame{};
  std::array<std::uint8_t, 768> dac{};
  std::array<std::uint8_t, 4000> text{};
};

constexpr std::size_t kSnapshotSize = 68796;

Snapshot TakeSnapshot(const pc::Machine& machine);
std::vector<std::uint8_t> EncodeSnapshot(const Snapshot& snapshot);
std::optional<Snapshot> DecodeSnapshot(const std::vector<std::uint8_t>& bytes);
std::optional<Snapshot> ReadSnapshotFile(const std::string& path);

// A machine holding a snapshot's state (to render it).
pc::Machine MachineOf(const Snapshot& snapshot);

// A file that could not be written, and why.
struct WriteFailure {
  std::string file;
  std::string why;
};

// Writes NAME.state and NAME.png into `dir`, replacing files of those
// names; on failure neither is left.
std::optional<WriteFailure> WriteSnapshotFiles(const std::string& dir, const std::string& name,
                                               const pc::Machine& machine);

// The output behind --snapshot-dir, --snapshot-at and --snapshot-every
// (nullptr without --snapshot-dir) of the run of `program`.
std::unique_ptr<Output> MakeSnapshotter(const HostOptions& options, const std::string& program);

}  // namespace host
