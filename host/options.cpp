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
#include "host/displays.h"
#include "host/escaped.h"
#include "host/run/values.h"
#include "platform/clock.h"

namespace host {

namespace {

using Error = std::optional<std::string>;

// Splits `text` at its commas and parses each piece in order. The error is the first piece `parse`
// refuses, and success is nullopt. Items are appended to `out`, which is never cleared: pieces
// before a bad one stay in it, and a second call with the same `out` adds to the first.
template <typename Item>
Error ParseList(std::string_view text,
                const std::function<std::optional<Item>(std::string_view)>& parse,
                std::vector<Item>& out) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma, `comma` is npos and the count is larger than what is left, which
    // substr cuts to the end of the text. "1,f30" gives "1" (comma at 1), then from 2 the rest,
    // "f30".
    const std::string_view piece = text.substr(start, comma - start);
    const std::optional<Item> item = parse(piece);
    if (!item) return std::string(piece);
    out.push_back(*item);
    if (comma == std::string_view::npos) return std::nullopt;
    // After a trailing comma `start` equals the text's size, which substr still accepts, so an
    // empty piece goes to `parse` as it does for "a,,b" or an empty text.
    start = comma + 1;
  }
}

// Yields one of two forms: "f30" gives no time and refresh 30, while a text in seconds gives its
// time and refresh 0. Refreshes count from 1, so 0 is free to fill the unused place.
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

// A video picture's sides: even, as 4:2:0 colour needs, and no more than
// 3840x2160 (or 2160x3840).
constexpr int kSmallestVideoSide = 16;

// Takes "WxH", split at the first 'x'. "1440x1080" passes; "1441x1080" fails as odd and "8x1080"
// as too small.
std::optional<VideoSize> ParseVideoSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  // Either side may be as long as the longest allowed width, because the picture may stand
  // upright. The bound on the shorter side comes after both are known.
  const auto side = [](std::string_view digits) {
    const auto value = ParseWhole<int>(digits, kSmallestVideoSide, kLargestVideoSize.width);
    return value && *value % 2 == 0 ? value : std::nullopt;
  };
  const auto width = side(text.substr(0, x));
  const auto height = side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  // Only the shorter side is held to the largest height, so 2160x3840 passes, but 3000x3000 does
  // not, although each of its sides is within 3840.
  if (std::min(*width, *height) > kLargestVideoSize.height) return std::nullopt;
  return VideoSize{*width, *height};
}

// Why the program cannot use `folder` as its DOS folder; "" when it can
// list and read it.
std::string DosFolderProblem(const std::string& folder) {
  // With an error_code, is_directory reports a failed lookup here instead of throwing. A path that
  // exists but is no folder leaves it clear, hence the message of our own.
  std::error_code failed;
  if (!std::filesystem::is_directory(folder, failed))
    return failed ? failed.message() : "not a folder";
  // On a folder, read permission allows listing it and execute permission allows reaching the
  // files in it, so both are asked for. Write permission is not. errno is read at once, before
  // another call can change it.
  if (access(folder.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

// What --record writes, from the table of formats: "FILE.gif (exact
// colours), ..., or FILE.mkv (...; not in this build)".
std::string RecordHelp() {
  const std::vector<RecordingFormat>& formats = RecordingFormats();
  std::string text = "record what the display shows: ";
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // The last format is joined with " or " and those between with ", ", so three read "A, B or
    // C". Formats this build cannot write are listed too, marked as such.
    if (i > 0) text += i + 1 == formats.size() ? " or " : ", ";
    text += "FILE" + std::string(formats[i].ending) + " (" + std::string(formats[i].what) +
            (formats[i].written ? "" : "; not in this build") + ")";
  }
  return text + "; FILE must not exist";
}

// Only `value` comes from the person, so only it goes through Escaped; `option` and `expected` are
// the program's own words.
std::string BadValue(std::string_view option, std::string_view value, std::string_view expected) {
  return "bad value '" + Escaped(value) + "' for " + std::string(option) + ": expected " +
         std::string(expected);
}

// One of a fixed set of words.
template <typename Choice>
Error ParseChoice(std::string_view option, std::string_view value,
                  const std::map<std::string_view, Choice>& choices, std::string_view expected,
                  Choice& out) {
  // The word must match exactly, case included. `out` keeps its value when nothing matches.
  const auto found = choices.find(value);
  if (found == choices.end()) return BadValue(option, value, expected);
  out = found->second;
  return std::nullopt;
}

using Handler = std::function<Error(std::string_view value, HostOptions& options)>;

// A host option: its name, the value it takes ("" for a flag), what it
// does in a line of --help, and how it is stored.
struct Option {
  // Written with its leading dashes, since Find compares it with the argument up to the '='. It
  // views a literal, so copies of the view stay valid for the whole run.
  std::string_view name;
  // More than help text: ParseHostOptions reads from it whether "=..." is required (not empty) or
  // refused (empty).
  std::string value;
  std::string help;
  // Stores the value and returns nullopt, or returns the whole message to show. It may have
  // changed the options before it fails.
  Handler parse;
};

// Sets a flag's member.
Handler Flag(bool HostOptions::*member) {
  // The value is ignored, as ParseHostOptions has already refused one given to a flag.
  return [member](std::string_view, HostOptions& o) -> Error {
    o.*member = true;
    return std::nullopt;
  };
}

// Every host option, declared once, in the order of --help. The option
// suggestions, --help and the test that holds the README and the manual
// page to these names all read this table.
const std::vector<Option>& Options() {
  // Built at the first call and kept until the program ends, so the pointers Find returns and the
  // names handed out stay valid. Building it also asks for the display names and the recording
  // formats.
  static const std::vector<Option> options = {
      {"--display", DisplayNames("|"),
       "how to show the PC (default: a window when one can be opened, else the terminal, "
       "else none; one asked for by name that cannot be had is an error)",
       [](std::string_view v, HostOptions& o) -> Error {
         // Only the name is checked here; whether the display can be had is
         // ChosenDisplayPossible's question. An empty value is refused, because DisplayNamed skips
         // rows without a name.
         if (v != "auto" && DisplayNamed(v) == nullptr)
           return BadValue("--display", v, DisplayNames(", ", " or "));
         // "auto" is stored as "", for which DisplayNamed finds no row, so ChooseDisplay goes by
         // each row's byDefault.
         o.display = v == "auto" ? "" : std::string(v);
         return std::nullopt;
       }},
      {"--fullscreen", "", "start the window fullscreen", Flag(&HostOptions::fullscreen)},
      {"--scale", "N",
       "open the window at N x 320x240, or the largest scale the screen holds (default: fit the "
       "desktop)",
       [](std::string_view v, HostOptions& o) -> Error {
         // A scale of 3 asks for 960x720.
         const auto scale = ParseWhole<int>(v, 1, 16);
         if (!scale) return BadValue("--scale", v, "a whole number from 1 to 16");
         o.scale = *scale;
         return std::nullopt;
       }},
      {"--speed", "P", "emulated machine speed in percent, 1 to 100000 (default 100)",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto speed = ParseSpeed(v);
         if (!speed) return BadValue("--speed", v, "a percentage from 1 to 100000");
         o.run.speedPercent = *speed;
         return std::nullopt;
       }},
      {"--seed", "N", "seed the random generator with N instead of the time of day",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto seed = ParseWhole<std::uint32_t>(v, 0, UINT32_MAX);
         if (!seed) return BadValue("--seed", v, "a whole number from 0 to 4294967295");
         o.run.seed = *seed;
         return std::nullopt;
       }},
      {"--keys", "T[,T...]", "keystrokes at emulated times T seconds (0: waiting at start)",
       [](std::string_view v, HostOptions& o) -> Error {
         std::optional<std::vector<std::int64_t>> keys = ParseTimes(v);
         if (!keys) return BadValue("--keys", v, "times in seconds, T[,T...]");
         // A second --keys replaces the first list, whereas a second --snapshot-at adds to the
         // earlier one.
         o.run.keys = std::move(*keys);
         return std::nullopt;
       }},
      {"--timeout", "T", "end the run after T emulated seconds (exit status 124)",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto time = ParseSeconds(v);
         // The lower bound is checked here, apart from ParseSeconds, because 0 is a fair time for
         // other options, such as --keys.
         if (!time || *time <= 0) return BadValue("--timeout", v, "a time in seconds above 0");
         o.run.timeout = *time;
         o.timeoutText = std::string(v);
         return std::nullopt;
       }},
      {"--start-at", "T",
       "make the run up to T seconds unseen, at full speed, and show (and record) it from "
       "there",
       [](std::string_view v, HostOptions& o) -> Error {
         o.run.start = ParseSeconds(v);
         if (!o.run.start) return BadValue("--start-at", v, "a time in seconds");
         return std::nullopt;
       }},
      {"--console", "auto|screen|stdout",
       "where DOS standard output goes (auto: the screen when it is shown or recorded, "
       "else standard output)",
       [](std::string_view v, HostOptions& o) -> Error {
         static const std::map<std::string_view, pc::Console> choices = {
             {"auto", pc::Console::kAuto},
             {"screen", pc::Console::kScreen},
             {"stdout", pc::Console::kStdout}};
         return ParseChoice("--console", v, choices, "auto, screen or stdout", o.run.console);
       }},
      {"--dos-dir", "DIR",
       "the folder DOS sees as its current folder (default: the current one); a file it "
       "lacks is read from the installed ones",
       [](std::string_view v, HostOptions& o) -> Error {
         if (v.empty()) return BadValue("--dos-dir", v, "a folder");
         o.dosDir = std::string(v);
         // Checked while parsing, so a folder that cannot be used is reported before the run
         // starts.
         const std::string problem = DosFolderProblem(o.dosDir);
         if (problem.empty()) return std::nullopt;
         return "cannot use '" + Escaped(o.dosDir) + "' as the DOS folder: " + problem;
       }},
      {"--snapshot-dir", "DIR", "write machine snapshots (.state and .png) into DIR",
       [](std::string_view v, HostOptions& o) -> Error {
         // An empty folder name must not be stored: the checks after parsing take an empty
         // snapshotDir to mean that none was given.
         if (v.empty()) return BadValue("--snapshot-dir", v, "a folder");
         o.snapshotDir = std::string(v);
         return std::nullopt;
       }},
      {"--snapshot-at", "LIST", "snapshots at times T (seconds) or fN (refresh N), comma-separated",
       [](std::string_view v, HostOptions& o) -> Error {
         // ParseList returns the piece it refused, but only the fact of an error is used; the
         // message quotes the whole value.
         if (ParseList<SnapshotTime>(v, ParseSnapshotTime, o.snapshotAt))
           return BadValue("--snapshot-at", v,
                           "times T (seconds) or fN (refresh numbers), comma-separated");
         return std::nullopt;
       }},
      {"--snapshot-every", "N", "a snapshot every N refreshes",
       [](std::string_view v, HostOptions& o) -> Error {
         // At least 1, because the check after parsing reads 0 as no --snapshot-every.
         const auto every = ParseWhole<std::int64_t>(v, 1, 1'000'000'000);
         if (!every) return BadValue("--snapshot-every", v, "a number of refreshes from 1");
         o.snapshotEvery = *every;
         return std::nullopt;
       }},
      {"--record", "FILE", RecordHelp(),
       [](std::string_view v, HostOptions& o) -> Error {
         // The file name's ending picks the format. It is kept beside the name so that
         // ParseHostOptions can tell whether --record-size applies.
         const RecordingFormat* format = FormatOfFile(v);
         if (format == nullptr)
           return BadValue("--record", v, "a file name ending in " + FormatEndings(""));
         o.record = std::string(v);
         o.recordFormat = format;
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
         // Whether the recording can take a size is left until all arguments are read, since
         // --record may come after this option.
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
         // An empty value would later pass for no --replay at all, and the checks on what may
         // stand beside it would be skipped.
         if (v.empty()) return BadValue("--replay", v, "an address or a recording");
         o.replay = std::string(v);
         return std::nullopt;
       }},
      {"--help", "", "this text", Flag(&HostOptions::help)},
      {"--version", "", "the version", Flag(&HostOptions::version)},
  };
  return options;
}

// The program's word joins the DOS command tail, after a space.
void AddToCommandTail(const std::string& word, HostOptions& options) {
  // "a" and "b" give "a b". Words are not quoted, so one argument "a b" gives the same tail.
  std::string& tail = options.run.commandTail;
  if (!tail.empty()) tail += ' ';
  tail += word;
}

// The endings of the formats --record-size is for: "FILE.mp4 or FILE.webm".
std::string SizedEndings() {
  std::string text;
  for (const RecordingFormat& format : RecordingFormats()) {
    if (!format.sized) continue;
    text += text.empty() ? "FILE" : " or FILE";
    text += format.ending;
  }
  return text;
}

// The whole name must match: shortened names are not accepted, but go to UnknownOption for a
// suggestion.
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
  // Pads to the help column, or by two spaces when the option reaches too far. "  --speed=P" is 11
  // long and gets 11 spaces; "  --console=auto|screen|stdout" is 30 long, so its help starts after
  // 32.
  line.append(line.size() + 2 <= kHelpColumn ? kHelpColumn - line.size() : 2, ' ');
  std::string text;
  const std::string_view help = option.help;
  std::size_t start = 0;
  while (start < help.size()) {
    std::size_t end = help.find(' ', start);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view word = help.substr(start, end - start);
    // The space after a word is not counted, as it is trimmed at the line's end. The second
    // condition keeps a word too long for any line from leaving an empty line before it.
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
  // An empty result means no name is near enough to suggest.
  const std::string_view nearest = common::NearestName(name, names);
  std::string message = "unknown option " + Escaped(name);
  if (!nearest.empty()) return message + "; did you mean " + std::string(nearest) + "?";
  return message + " (see --help; -- passes what follows to the program)";
}

}  // namespace

// Returns nullopt on success, else the message for the first error, with `options` filled only as
// far as parsing got. `args` must not include the program's own name, which would join the command
// tail. Options are stored in the order given, and rules between options are checked after the
// loop, so their order does not matter there.
std::optional<std::string> ParseHostOptions(const std::vector<std::string>& args,
                                            HostOptions& options) {
  std::string_view runOptionGiven;  // --seed, --keys or --speed, the last given
  for (auto arg = args.begin(); arg != args.end(); ++arg) {
    if (*arg == "--") {  // the rest is the program's, as it stands
      for (++arg; arg != args.end(); ++arg) AddToCommandTail(*arg, options);
      // Needed because the inner loop has left `arg` at the end, and the outer loop would step
      // past it.
      break;
    }
    // Only two dashes mark a host option, so "-x" and "/x" go to the program.
    if (!arg->starts_with("--")) {
      AddToCommandTail(*arg, options);  // the program's own argument
      continue;
    }
    // The first '=' divides name and value, so a value may hold more of them: "--replay=page?a=b"
    // has the value "page?a=b". With no '=', the npos count makes the whole argument the name.
    const std::size_t equals = arg->find('=');
    const std::string_view name = std::string_view(*arg).substr(0, equals);
    const Option* option = Find(name);
    if (option == nullptr) return UnknownOption(name);
    const bool given = equals != std::string::npos;
    if (option->value.empty() && given) return std::string(name) + " takes no value";
    // A value is never taken from the next argument: "--scale 2" fails here, while "--scale=" goes
    // on with an empty value for its handler to judge.
    if (!option->value.empty() && !given) {
      return std::string(name) + " needs a value: " + std::string(name) + "=...";
    }
    const std::string_view value = given ? std::string_view(*arg).substr(equals + 1) : "";
    if (Error error = option->parse(value, options)) return error;
    if (name == "--seed" || name == "--keys" || name == "--speed") runOptionGiven = name;
  }
  // A replay brings its own seed, keys and speed, so giving one of them is an error rather than
  // silently ignored. The message names the last one given.
  if (!options.replay.empty() && !runOptionGiven.empty())
    return "--replay plays the run's own seed, keys and speed: " + std::string(runOptionGiven) +
           " cannot be given beside it";
  if (!options.replay.empty() && !options.run.commandTail.empty())
    return "--replay plays the run's own program arguments: give none beside it";
  // The folder alone is accepted; only the options that set snapshot times depend on it.
  const bool timedSnapshots = !options.snapshotAt.empty() || options.snapshotEvery > 0;
  if (timedSnapshots && options.snapshotDir.empty())
    return "--snapshot-at and --snapshot-every need --snapshot-dir";
  // The null test comes first, since without --record there is no format to ask.
  if (options.recordSize && (options.recordFormat == nullptr || !options.recordFormat->sized))
    return "--record-size is for video recordings: --record=" + SizedEndings();
  if (options.recordHold && options.record.empty()) return "--record-hold needs --record=FILE";
  return std::nullopt;
}

std::vector<std::string_view> HostOptionNames() {
  std::vector<std::string_view> names;
  for (const Option& option : Options()) names.push_back(option.name);
  return names;
}

// Every table row gets its help in table order. UsageLine ends each with a newline, so the text is
// ready to print.
std::string HostUsage() {
  std::string text =
      "Host options (what the virtual PC takes; all else goes to the program's DOS\n"
      "command tail, and -- passes what follows to the program as it stands):\n";
  for (const Option& option : Options()) text += UsageLine(option);
  return text;
}

}  // namespace host
