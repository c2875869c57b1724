// A run as one value: what makes it (the program, its command tail, seed
// and speed, the keystrokes and speed changes at their emulated instants,
// where DOS output goes, its time-out and where it is shown from) and what
// names it beside (the map it read, the version that made it, the machine
// just after its last key). The host options, a replayed address or
// recording and the run so far are each one of these; the start-up hands
// it to the core (ResetRun), and the host writes and reads its address
// (host/run/address.h) for every surface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// The machine takes another speed (a speed key) at an emulated instant.
struct SpeedChange {
  std::int64_t time;  // emulated ns
  int speedPercent;
  bool operator==(const SpeedChange&) const = default;
};

// Where DOS standard output goes: decided by the start-up (the screen when
// it is shown or recorded, else the host's standard output), or as given.
enum class Console { kAuto, kScreen, kStdout };

struct Run {
  std::string program;                    // memorial or landscape
  std::string commandTail;                // as DOS sees it
  std::optional<std::uint32_t> seed;      // else the time of day
  int speedPercent = 100;                 // at the start
  std::vector<std::int64_t> keys;         // emulated ns, ascending (equal: one instant)
  std::vector<SpeedChange> speedChanges;  // ascending
  Console console = Console::kAuto;
  std::optional<std::int64_t> timeout;  // the run ends there (status 124)
  std::optional<std::int64_t> start;    // made unseen up to there, shown from there

  std::optional<std::uint32_t> mapSeed;  // the page's map is mkland's from this seed
  std::optional<std::uint32_t> map;      // CRC-32 of the bytes read from the first file opened
  std::string version;                   // of the program that made it
  std::optional<std::uint32_t> check;    // pc::MachineChecksum just after the last key

  bool operator==(const Run&) const = default;
};

}  // namespace pc
