// The host options: what the virtual PC takes out of the command line
// before the program sees its DOS command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.h"

namespace host {

enum class DisplayChoice { kAuto, kWindow, kTerminal, kNone };
enum class ConsoleChoice { kAuto, kScreen, kStdout };
// What --record writes, from the file name's ending.
enum class RecordFormat { kGif, kMp4, kWebm, kMkv };

// The picture size of a video recording (--record-size).
struct VideoSize {
  int width = 0;
  int height = 0;
};
// Where --record-size does not say: the 4:3 picture of a 1080-line video.
constexpr VideoSize kDefaultVideoSize = {1440, 1080};
// The largest --record-size: the coder's pictures grow with the area.
constexpr VideoSize kLargestVideoSize = {3840, 2160};

// A timed snapshot: at emulated time `time` (ns), or at refresh `refresh`.
struct SnapshotTime {
  std::optional<std::int64_t> time;
  std::int64_t refresh = 0;
};

struct HostOptions {
  DisplayChoice display = DisplayChoice::kAuto;
  int speedPercent = 100;
  std::optional<std::uint32_t> seed;
  std::vector<std::int64_t> keys;             // scripted keystrokes, emulated ns, ascending
  std::vector<pc::SpeedChange> speedChanges;  // scripted, ascending (a replayed run's)
  std::optional<std::int64_t> timeout;        // emulated ns
  std::string timeoutText;                    // the value as given, for the message
  std::optional<std::int64_t> startAt;        // emulated ns: the run is shown from there
  ConsoleChoice console = ConsoleChoice::kAuto;
  std::string dosDir = ".";  // the folder DOS sees as its current folder
  std::string snapshotDir;
  std::vector<SnapshotTime> snapshotAt;
  std::int64_t snapshotEvery = 0;
  std::string replay;  // the address or recording of the run to play (--replay)
  std::string record;
  RecordFormat recordFormat = RecordFormat::kGif;
  std::optional<VideoSize> recordSize;
  std::optional<std::int64_t> recordHold;  // emulated ns the last screen lasts (--record-hold)
  bool fullscreen = false;                 // the window starts fullscreen
  int scale = 0;  // the window opens at scale x 320x240 (0: to fit the desktop)
  bool help = false;
  bool version = false;
  std::vector<std::string> commandTail;  // everything else, in order
};

// Parses argv[1..]; returns an error message for a bad value of a host
// option, nullopt when all is well.
std::optional<std::string> ParseHostOptions(const std::vector<std::string>& args,
                                            HostOptions& options);

// What the core takes of the options: the command tail as DOS sees it
// (the words joined by spaces), the seed, the keys, the time-out, the speed,
// the DOS folder, where it is shown from.
pc::RunSetup RunSetupOf(const HostOptions& options);

// Decimal seconds (digits, optionally a point and more digits) as exact
// emulated nanoseconds, rounded to the nearest; nullopt beyond the longest
// run the clock holds.
std::optional<std::int64_t> ParseSeconds(std::string_view text);

// A speed in percent, 1 to 100000.
std::optional<int> ParseSpeed(std::string_view text);

// Emulated nanoseconds as decimal seconds that the options read back as
// the same time: "0", "12", "3.141592653".
std::string SecondsText(std::int64_t nanoseconds);

// The host options' part of --help, from the table of options.
std::string HostUsage();

// The names of the host options ("--display", ...), in the order of --help.
std::vector<std::string_view> HostOptionNames();

}  // namespace host
