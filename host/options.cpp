// Host options: parsed into values at the edge, errors returned as text.
#include "host/options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "common/nearest_name.h"
#include "host/escaped.h"
#include "platform/clock.h"

namespace host {

namespace {

using Error = std::optional<std::string>;

// A decimal whole number within [low, high].
template <typename T>
std::optional<T> ParseWhole(std::string_view text, T low, T high) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> ParseSeconds(std::string_view text) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !digits(whole) || !digits(fraction)) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  const auto seconds = ParseWhole<std::int64_t>(whole, 0, pc::kLongestRun / 1'000'000'000);
  if (!seconds) return std::nullopt;
  std::int64_t nanoseconds = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    nanoseconds = nanoseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  if (fraction.size() > 9 && fraction[9] >= '5') ++nanoseconds;
  const std::int64_t time = *seconds * 1'000'000'000 + nanoseconds;
  if (time > pc::kLongestRun) return std::nullopt;
  return time;
}

std::optional<int> ParseSpeed(std::string_view text) { return ParseWhole<int>(text, 1, 100000); }

namespace {

template <typename Item>
Error ParseList(std::string_view text,
                const std::function<std::optional<Item>(std::string_view)>& parse,
                std::vector<Item>& out) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = text.substr(start, comma - start);
    const std::optional<Item> item = parse(piece);
    if (!item) return std::string(piece);
    out.push_back(*item);
    if (comma == std::string_view::npos) return std::nullopt;
    start = comma + 1;
  }
}

std::optional<SnapshotTime> ParseSnapshotTime(std::string_view text) {
  if (!text.empty() && text[0] == 'f') {
    const auto refresh = ParseWhole<std::int64_t>(text.substr(1), 1, pc::kLongestRunRefreshes);
    if (!refresh) return std::nullopt;
    return SnapshotTime{std::nullopt, *refresh};
  }
  const auto time = ParseSeconds(text);
  if (!time) return std::nullopt;
  return SnapshotTime{time, 0};
}

// The recording format that a file name's ending names, in either case.
std::optional<RecordFormat> FormatOf(std::string_view name) {
  static const std::map<std::string, RecordFormat> endings = {{".gif", RecordFormat::kGif},
                                                              {".mp4", RecordFormat::kMp4},
                                                              {".webm", RecordFormat::kWebm},
                                                              {".mkv", RecordFormat::kMkv}};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name[dot - 1] == '/') return std::nullopt;
  std::string ending(name.substr(dot));
  std::transform(ending.begin(), ending.end(), ending.begin(), [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  const auto found = endings.find(ending);
  if (found == endings.end()) return std::nullopt;
  return found->second;
}

// A video picture's sides: even, as 4:2:0 colour needs, and no more than
// 3840x2160 (or 2160x3840).
constexpr int kSmallestVideoSide = 16;

std::optional<VideoSize> ParseVideoSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto side = [](std::string_view digits) {
    const auto value = ParseWhole<int>(digits, kSmallestVideoSide, kLargestVideoSize.width);
    return value && *value % 2 == 0 ? value : std::nullopt;
  };
  const auto width = side(text.substr(0, x));
  const auto height = side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  if (std::min(*width, *height) > kLargestVideoSize.height) return std::nullopt;
  return VideoSize{*width, *height};
}

// Why the program cannot use `folder` as its DOS folder; "" when it can
// list and read it.
std::string DosFolderProblem(const std::string& folder) {
  std::error_code failed;
  if (!std::filesystem::is_directory(folder, failed))
    return failed ? failed.message() : "not a folder";
  if (access(folder.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

std::string BadValue(std::string_view option, std::string_view value, std::string_view expected) {
  return "bad value '" + Escaped(value) + "' for " + std::string(option) + ": expected " +
         std::string(expected);
}

// One of a fixed set of words.
template <typename Choice>
Error ParseChoice(std::string_view option, std::string_view value,
                  const std::map<std::string_view, Choice>& choices, std::string_view expected,
                  Choice& out) {
  const auto found = choices.find(value);
  if (found == choices.end()) return BadValue(option, value, expected);
  out = found->second;
  return std::nullopt;
}

using Handler = std::function<Error(std::string_view value, HostOptions& options)>;

// A host option: its name, the value it takes ("" for a flag), what it
// does in a line of --help, and how it is stored.
struct Option {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  Handler parse;
};

// Sets a flag's member.
Handler Flag(bool HostOptions::*member) {
  return [member](std::string_view, HostOptions& o) -> Error {
    o.*member = true;
    return std::nullopt;
  };
}

// Every host option, declared once, in the order of --help. The option
// suggestions, --help and the test that holds the README and the manual
// page to these names all read this table.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--display", "window|terminal|none",
       "how to show the PC (default: a window when one can be opened, else the terminal, "
       "else none; one asked for by name that cannot be had is an error)",
       [](std::string_view v, HostOptions& o) -> Error {
         static const std::map<std::string_view, DisplayChoice> choices = {
             {"auto", DisplayChoice::kAuto},
             {"window", DisplayChoice::kWindow},
             {"terminal", DisplayChoice::kTerminal},
             {"none", DisplayChoice::kNone}};
         return ParseChoice("--display", v, choices, "window, terminal or none", o.display);
       }},
      {"--fullscreen", "", "start the window fullscreen", Flag(&HostOptions::fullscreen)},
      {"--scale", "N",
       "open the window at N x 320x240, or the largest scale the screen holds (default: fit the "
       "desktop)",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto scale = ParseWhole<int>(v, 1, 16);
         if (!scale) return BadValue("--scale", v, "a whole number from 1 to 16");
         o.scale = *scale;
         return std::nullopt;
       }},
      {"--speed", "P", "emulated machine speed in percent, 1 to 100000 (default 100)",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto speed = ParseSpeed(v);
         if (!speed) return BadValue("--speed", v, "a percentage from 1 to 100000");
         o.speedPercent = *speed;
         return std::nullopt;
       }},
      {"--seed", "N", "seed the random generator with N instead of the time of day",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto seed = ParseWhole<std::uint32_t>(v, 0, UINT32_MAX);
         if (!seed) return BadValue("--seed", v, "a whole number from 0 to 4294967295");
         o.seed = *seed;
         return std::nullopt;
       }},
      {"--keys", "T[,T...]", "keystrokes at emulated times T seconds (0: waiting at start)",
       [](std::string_view v, HostOptions& o) -> Error {
         if (ParseList<std::int64_t>(v, ParseSeconds, o.keys)) {
           return BadValue("--keys", v, "times in seconds, T[,T...]");
         }
         std::sort(o.keys.begin(), o.keys.end());
         return std::nullopt;
       }},
      {"--timeout", "T", "end the run after T emulated seconds (exit status 124)",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto time = ParseSeconds(v);
         if (!time || *time <= 0) return BadValue("--timeout", v, "a time in seconds above 0");
         o.timeout = *time;
         o.timeoutText = std::string(v);
         return std::nullopt;
       }},
      {"--start-at", "T",
       "make the run up to T seconds unseen, at full speed, and show (and record) it from "
       "there",
       [](std::string_view v, HostOptions& o) -> Error {
         o.startAt = ParseSeconds(v);
         if (!o.startAt) return BadValue("--start-at", v, "a time in seconds");
         return std::nullopt;
       }},
      {"--console", "auto|screen|stdout",
       "where DOS standard output goes (auto: the screen when it is shown or recorded, "
       "else standard output)",
       [](std::string_view v, HostOptions& o) -> Error {
         static const std::map<std::string_view, ConsoleChoice> choices = {
             {"auto", ConsoleChoice::kAuto},
             {"screen", ConsoleChoice::kScreen},
             {"stdout", ConsoleChoice::kStdout}};
         return ParseChoice("--console", v, choices, "auto, screen or stdout", o.console);
       }},
      {"--dos-dir", "DIR",
       "the folder DOS sees as its current folder (default: the current one); a file it "
       "lacks is read from the installed ones",
       [](std::string_view v, HostOptions& o) -> Error {
         if (v.empty()) return BadValue("--dos-dir", v, "a folder");
         o.dosDir = std::string(v);
         const std::string problem = DosFolderProblem(o.dosDir);
         if (problem.empty()) return std::nullopt;
         return "cannot use '" + Escaped(o.dosDir) + "' as the DOS folder: " + problem;
       }},
      {"--snapshot-dir", "DIR", "write machine snapshots (.state and .png) into DIR",
       [](std::string_view v, HostOptions& o) -> Error {
         if (v.empty()) return BadValue("--snapshot-dir", v, "a folder");
         o.snapshotDir = std::string(v);
         return std::nullopt;
       }},
      {"--snapshot-at", "LIST", "snapshots at times T (seconds) or fN (refresh N), comma-separated",
       [](std::string_view v, HostOptions& o) -> Error {
         if (ParseList<SnapshotTime>(v, ParseSnapshotTime, o.snapshotAt))
           return BadValue("--snapshot-at", v,
                           "times T (seconds) or fN (refresh numbers), comma-separated");
         return std::nullopt;
       }},
      {"--snapshot-every", "N", "a snapshot every N refreshes",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto every = ParseWhole<std::int64_t>(v, 1, 1'000'000'000);
         if (!every) return BadValue("--snapshot-every", v, "a number of refreshes from 1");
         o.snapshotEvery = *every;
         return std::nullopt;
       }},
      {"--record", "FILE",
       "record what the display shows: FILE.gif (exact colours), FILE.mp4 (H.264), FILE.webm "
       "(AV1) or FILE.mkv (lossless FFV1 at the PC's own size, for archives); FILE must not "
       "exist",
       [](std::string_view v, HostOptions& o) -> Error {
         const std::optional<RecordFormat> format = FormatOf(v);
         if (!format)
           return BadValue("--record", v, "a file name ending in .gif, .mp4, .webm or .mkv");
         o.record = std::string(v);
         o.recordFormat = *format;
         return std::nullopt;
       }},
      {"--record-size", "WxH", "the video's picture size (default 1440x1080, at most 3840x2160)",
       [](std::string_view v, HostOptions& o) -> Error {
         const std::optional<VideoSize> size = ParseVideoSize(v);
         if (!size)
           return BadValue("--record-size", v,
                           "WxH, even numbers of pixels from " +
                               std::to_string(kSmallestVideoSide) + ", at most " +
                               std::to_string(kLargestVideoSize.width) + "x" +
                               std::to_string(kLargestVideoSize.height));
         o.recordSize = size;
         return std::nullopt;
       }},
      {"--record-hold", "T",
       "the last screen lasts T seconds in the recording (default: as long as the window "
       "holds it, else 5; 0: no hold)",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto time = ParseSeconds(v);
         if (!time) return BadValue("--record-hold", v, "a time in seconds (0: no hold)");
         o.recordHold = *time;
         return std::nullopt;
       }},
      {"--replay", "ADDRESS|FILE",
       "play the run a page's address (...?program=...) or a recording names, saying where it "
       "differs; its seed, speed, keys, arguments, time-out, start and console are the run's",
       [](std::string_view v, HostOptions& o) -> Error {
         if (v.empty()) return BadValue("--replay", v, "an address or a recording");
         o.replay = std::string(v);
         return std::nullopt;
       }},
      {"--help", "", "this text", Flag(&HostOptions::help)},
      {"--version", "", "the version", Flag(&HostOptions::version)},
  };
  return options;
}

const Option* Find(std::string_view name) {
  for (const Option& option : Options()) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// "  --speed=P           emulated machine speed ...", wrapped at 80
// columns under the help's own column.
std::string UsageLine(const Option& option) {
  constexpr std::size_t kHelpColumn = 22;
  constexpr std::size_t kWidth = 80;
  std::string line(2, ' ');
  line.append(option.name);
  if (!option.value.empty()) line.append("=").append(option.value);
  line.append(line.size() + 2 <= kHelpColumn ? kHelpColumn - line.size() : 2, ' ');
  std::string text;
  std::size_t start = 0;
  while (start < option.help.size()) {
    std::size_t end = option.help.find(' ', start);
    if (end == std::string_view::npos) end = option.help.size();
    const std::string_view word = option.help.substr(start, end - start);
    if (line.size() + word.size() > kWidth && line.size() > kHelpColumn) {
      text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
      line = std::string(kHelpColumn, ' ');
    }
    line += std::string(word) + " ";
    start = end + 1;
  }
  return text + line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
}

// "unknown option --dispaly; did you mean --display?", when one is near.
std::string UnknownOption(std::string_view name) {
  std::vector<std::string_view> names;
  for (const Option& option : Options()) names.push_back(option.name);
  const std::string_view nearest = common::NearestName(name, names);
  std::string message = "unknown option " + Escaped(name);
  if (!nearest.empty()) return message + "; did you mean " + std::string(nearest) + "?";
  return message + " (see --help; -- passes what follows to the program)";
}

}  // namespace

std::optional<std::string> ParseHostOptions(const std::vector<std::string>& args,
                                            HostOptions& options) {
  std::string_view runOptionGiven;  // --seed, --keys or --speed, the last given
  for (auto arg = args.begin(); arg != args.end(); ++arg) {
    if (*arg == "--") {  // the rest is the program's, as it stands
      options.commandTail.insert(options.commandTail.end(), arg + 1, args.end());
      break;
    }
    if (!arg->starts_with("--")) {
      options.commandTail.push_back(*arg);  // the program's own argument
      continue;
    }
    const std::size_t equals = arg->find('=');
    const std::string_view name = std::string_view(*arg).substr(0, equals);
    const Option* option = Find(name);
    if (option == nullptr) return UnknownOption(name);
    const bool given = equals != std::string::npos;
    if (option->value.empty() && given) return std::string(name) + " takes no value";
    if (!option->value.empty() && !given) {
      return std::string(name) + " needs a value: " + std::string(name) + "=...";
    }
    const std::string_view value = given ? std::string_view(*arg).substr(equals + 1) : "";
    if (Error error = option->parse(value, options)) return error;
    if (name == "--seed" || name == "--keys" || name == "--speed") runOptionGiven = name;
  }
  if (!options.replay.empty() && !runOptionGiven.empty())
    return "--replay plays the run's own seed, keys and speed: " + std::string(runOptionGiven) +
           " cannot be given beside it";
  if (!options.replay.empty() && !options.commandTail.empty())
    return "--replay plays the run's own program arguments: give none beside it";
  const bool timedSnapshots = !options.snapshotAt.empty() || options.snapshotEvery > 0;
  if (timedSnapshots && options.snapshotDir.empty())
    return "--snapshot-at and --snapshot-every need --snapshot-dir";
  const bool scaledVideo =
      options.recordFormat == RecordFormat::kMp4 || options.recordFormat == RecordFormat::kWebm;
  if (options.recordSize && (options.record.empty() || !scaledVideo))
    return "--record-size is for video recordings: --record=FILE.mp4 or FILE.webm";
  if (options.recordHold && options.record.empty()) return "--record-hold needs --record=FILE";
  return std::nullopt;
}

pc::RunSetup RunSetupOf(const HostOptions& options) {
  pc::RunSetup setup;
  for (const std::string& word : options.commandTail)
    setup.commandTail += (setup.commandTail.empty() ? "" : " ") + word;
  setup.seed = options.seed;
  setup.keys = options.keys;
  setup.speedChanges = options.speedChanges;
  setup.timeout = options.timeout;
  setup.speedPercent = options.speedPercent;
  setup.dosFolder = options.dosDir;
  setup.showFrom = options.startAt.value_or(0);
  return setup;
}

std::string SecondsText(std::int64_t nanoseconds) {
  std::string text = std::to_string(nanoseconds / 1'000'000'000);
  std::int64_t fraction = nanoseconds % 1'000'000'000;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  digits.insert(0, 9 - digits.size(), '0');
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

std::vector<std::string_view> HostOptionNames() {
  std::vector<std::string_view> names;
  for (const Option& option : Options()) names.push_back(option.name);
  return names;
}

std::string HostUsage() {
  std::string text =
      "Host options (what the virtual PC takes; all else goes to the program's DOS\n"
      "command tail, and -- passes what follows to the program as it stands):\n";
  for (const Option& option : Options()) text += UsageLine(option);
  return text;
}

}  // namespace host
