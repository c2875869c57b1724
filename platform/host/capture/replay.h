// The host options that make a recorded run again, frame for frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/options.h"

namespace host {

struct RunFacts {
  const HostOptions* options = nullptr;        // as the run had them, its seed chosen
  std::vector<std::int64_t> keys;              // when every keystroke entered the buffer, ns
  std::optional<std::int64_t> cutShortAt;      // the end, when the program did not end the run
  std::optional<std::int64_t> speedChangedAt;  // the first refresh with another speed
  bool dosOutputToHost = false;                // DOS standard output went to the host's
};

// The run's options: "--seed=S --speed=P [--keys=...] [--timeout=T]
// [--start-at=T] --console=screen|stdout [--] [program arguments]", each word quoted
// for a shell where it needs it.
std::string ReplayOptions(const RunFacts& run);

// A note on what the options cannot replay ("" when they replay it all).
std::string ReplayLimit(const RunFacts& run);

}  // namespace host
