// The host options: what the virtual PC takes out of the command line
// before the program sees its DOS command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/capture/formats.h"
#include "platform/run.h"

namespace host {

// A timed snapshot: at emulated time `time` (ns), or at refresh `refresh`.
struct SnapshotTime {
  std::optional<std::int64_t> time;
  std::int64_t refresh = 0;
};

struct HostOptions {
  // The run: --seed, --speed, --keys, --timeout, --start-at, --console and
  // the command tail (everything else, in order, joined by spaces), or the
  // run --replay names.
  pc::Run run;
  std::string timeoutText;   // --timeout as given, for the message
  std::string display;       // --display's name (displays.h); "" for the default
  std::string dosDir = ".";  // the folder DOS sees as its current folder
  std::string snapshotDir;
  std::vector<SnapshotTime> snapshotAt;
  std::int64_t snapshotEvery = 0;
  std::string replay;  // the address or recording of the run to play (--replay)
  std::string record;
  const RecordingFormat* recordFormat = nullptr;  // its file name's (formats.h)
  std::optional<VideoSize> recordSize;
  std::optional<std::int64_t> recordHold;  // emulated ns the last screen lasts (--record-hold)
  bool fullscreen = false;                 // the window starts fullscreen
  int scale = 0;  // the window opens at scale x 320x240 (0: to fit the desktop)
  bool help = false;
  bool version = false;
};

// Parses argv[1..]; returns an error message for a bad value of a host
// option, nullopt when all is well.
std::optional<std::string> ParseHostOptions(const std::vector<std::string>& args,
                                            HostOptions& options);

// The host options' part of --help, from the table of options.
std::string HostUsage();

// The names of the host options ("--display", ...), in the order of --help.
std::vector<std::string_view> HostOptionNames();

}  // namespace host
