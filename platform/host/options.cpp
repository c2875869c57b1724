// Host options: parsed into values at the edge, errors returned as text.
#include "platform/host/options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/clock.h"

namespace host {

namespace {

using Error = std::optional<std::string>;

// A decimal whole number within [low, high].
template <typename T>
std::optional<T> ParseWhole(std::string_view text, T low, T high) {
  // Every number in this file goes through here. A signed T lets from_chars take a leading minus,
  // an unsigned T does not, and neither takes a leading space or a plus.
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use and still reports success, so comparing
  // `end` with the end of the text is what refuses "12x". A number too large for T comes back as
  // an error, not as a wrapped value.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Decimal seconds (digits, optionally a point and more digits) as exact
// emulated nanoseconds, rounded to the nearest; nullopt beyond the longest
// run the clock holds.
std::optional<std::int64_t> ParseSeconds(std::string_view text) {
  // Without a point, find gives npos and substr(0, npos) is the whole text, so "12" needs no
  // branch of its own.
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Digits are checked here because ParseWhole alone would let a sign through: the whole part of
  // "-0.5" is "-0", which parses as 0 and would pass the range, making the text half a second. An
  // empty whole part, as in ".5", is refused too.
  if (whole.empty() || !digits(whole) || !digits(fraction)) return std::nullopt;
  // The digit test holds for an empty string, so "5." has to be refused separately.
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  // Bounding the whole seconds first keeps the multiplication by 1'000'000'000 below from
  // overflowing.
  const auto seconds = ParseWhole<std::int64_t>(whole, 0, pc::kLongestRun / 1'000'000'000);
  if (!seconds) return std::nullopt;
  std::int64_t nanoseconds = 0;
  // Takes exactly nine digits, zeros standing in for those not given: "25" becomes 250'000'000.
  for (std::size_t i = 0; i < 9; ++i) {
    nanoseconds = nanoseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  // The tenth digit alone decides the rounding. "0.9999999996" counts up to 1'000'000'000 here,
  // and the sum below carries it into the next second.
  if (fraction.size() > 9 && fraction[9] >= '5') ++nanoseconds;
  const std::int64_t time = *seconds * 1'000'000'000 + nanoseconds;
  // The earlier bound covers whole seconds only; a fraction or the rounding can still pass the
  // limit within its last second.
  if (time > pc::kLongestRun) return std::nullopt;
  return time;
}

// Returns the first piece that does not parse, or nullopt when all of them did, so a result that
// holds something means failure, even when the bad piece is the empty string. Items are appended
// to `out`: what it held before stays, and so do the items read ahead of a bad piece.
template <typename Item>
Error ParseList(std::string_view text,
                const std::function<std::optional<Item>(std::string_view)>& parse,
                std::vector<Item>& out) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // For the last piece `comma` is npos, the count is then larger than what is left, and substr
    // cuts it to the end of the text. An empty text or a trailing comma yields an empty piece,
    // which both parsers used here refuse.
    const std::string_view piece = text.substr(start, comma - start);
    const std::optional<Item> item = parse(piece);
    if (!item) return std::string(piece);
    out.push_back(*item);
    if (comma == std::string_view::npos) return std::nullopt;
    start = comma + 1;
  }
}

// Reads either "fN", a refresh number counted from 1, or a time in seconds. The result has the
// time set or a refresh of at least 1, not both: "f70" gives no time and refresh 70, "1.5" gives
// 1'500'000'000 ns and refresh 0.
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
  // Something must stand before the dot within the last part of the path, so ".gif" and "out/.gif"
  // name no format, while "clip.old.gif" does by its last dot.
  if (dot == std::string_view::npos || dot == 0 || name[dot - 1] == '/') return std::nullopt;
  std::string ending(name.substr(dot));
  // Folds only A to Z, whatever the locale, so "RUN.MP4" finds ".mp4".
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

// Splits at the first 'x', so in "640x480x2" the height is "480x2", which ParseWhole refuses.
std::optional<VideoSize> ParseVideoSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto side = [](std::string_view digits) {
    // Either side may be as long as the largest width, because the picture may stand upright; the
    // shorter side is held to its own limit further down.
    const auto value = ParseWhole<int>(digits, kSmallestVideoSide, kLargestVideoSize.width);
    return value && *value % 2 == 0 ? value : std::nullopt;
  };
  const auto width = side(text.substr(0, x));
  const auto height = side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  // 2160x3840 passes, since its shorter side is 2160, but 3840x3840 does not.
  if (std::min(*width, *height) > kLargestVideoSize.height) return std::nullopt;
  return VideoSize{*width, *height};
}

std::string Bad(std::string_view option, std::string_view value, std::string_view expected) {
  return "bad value '" + std::string(value) + "' for " + std::string(option) + ": expected " +
         std::string(expected);
}

// One of a fixed set of words.
template <typename Choice>
Error ParseChoice(std::string_view option, std::string_view value,
                  const std::map<std::string_view, Choice>& choices, std::string_view expected,
                  Choice& out) {
  // The match is exact, letter case included, and `out` keeps its earlier value when the word is
  // unknown.
  const auto found = choices.find(value);
  if (found == choices.end()) return Bad(option, value, expected);
  out = found->second;
  return std::nullopt;
}

using Handler = std::function<Error(std::string_view value, HostOptions& options)>;

// Every option with a value, declared once: its name, what it takes, and
// how it is stored.
const std::map<std::string, Handler, std::less<>>& ValueOptions() {
  // Built once, at the first call, and unchanged afterwards, so references and views of its keys
  // stay valid. std::less<> lets ParseHostOptions look a name up by string_view without making a
  // string. Each handler returns nullopt once the value is stored, or the message to show.
  static const std::map<std::string, Handler, std::less<>> options = {
      {"--display",
       [](std::string_view v, HostOptions& o) -> Error {
         static const std::map<std::string_view, DisplayChoice> choices = {
             {"auto", DisplayChoice::kAuto},
             {"window", DisplayChoice::kWindow},
             {"terminal", DisplayChoice::kTerminal},
             {"none", DisplayChoice::kNone}};
         return ParseChoice("--display", v, choices, "window, terminal or none", o.display);
       }},
      {"--speed",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto speed = ParseWhole<int>(v, 1, 100000);
         if (!speed) return Bad("--speed", v, "a percentage from 1 to 100000");
         o.speedPercent = *speed;
         return std::nullopt;
       }},
      {"--seed",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto seed = ParseWhole<std::uint32_t>(v, 0, UINT32_MAX);
         if (!seed) return Bad("--seed", v, "a whole number from 0 to 4294967295");
         o.seed = *seed;
         return std::nullopt;
       }},
      {"--keys",
       [](std::string_view v, HostOptions& o) -> Error {
         // ParseList gives something back only on failure, so this branch is the error.
         if (ParseList<std::int64_t>(v, ParseSeconds, o.keys)) {
           return Bad("--keys", v, "times in seconds, T[,T...]");
         }
         // Sorted after each --keys because the option adds to the times already there: --keys=5
         // followed by --keys=1,2 leaves 1, 2, 5. Equal times all stay, each one a keystroke.
         std::sort(o.keys.begin(), o.keys.end());
         return std::nullopt;
       }},
      {"--timeout",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto time = ParseSeconds(v);
         // The test is on the rounded time, so "0.0000000001", which rounds to 0 ns, is refused as
         // well.
         if (!time || *time <= 0) return Bad("--timeout", v, "a time in seconds above 0");
         o.timeout = *time;
         // The text is kept as it was typed, beside the parsed time.
         o.timeoutText = std::string(v);
         return std::nullopt;
       }},
      {"--console",
       [](std::string_view v, HostOptions& o) -> Error {
         static const std::map<std::string_view, ConsoleChoice> choices = {
             {"auto", ConsoleChoice::kAuto},
             {"screen", ConsoleChoice::kScreen},
             {"stdout", ConsoleChoice::kStdout}};
         return ParseChoice("--console", v, choices, "auto, screen or stdout", o.console);
       }},
      {"--snapshot-dir",
       [](std::string_view v, HostOptions& o) -> Error {
         if (v.empty()) return Bad("--snapshot-dir", v, "a folder");
         o.snapshotDir = std::string(v);
         return std::nullopt;
       }},
      {"--snapshot-at",
       [](std::string_view v, HostOptions& o) -> Error {
         // Repeated options add to the list here too, but unlike the key times these keep the
         // order in which they were given.
         if (ParseList<SnapshotTime>(v, ParseSnapshotTime, o.snapshotAt))
           return Bad("--snapshot-at", v,
                      "times T (seconds) or fN (refresh numbers), comma-separated");
         return std::nullopt;
       }},
      {"--snapshot-every",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto every = ParseWhole<std::int64_t>(v, 1, 1'000'000'000);
         if (!every) return Bad("--snapshot-every", v, "a number of refreshes from 1");
         o.snapshotEvery = *every;
         return std::nullopt;
       }},
      {"--record",
       [](std::string_view v, HostOptions& o) -> Error {
         // Only the name is looked at here, not the file system. Name and format are set together,
         // so a second --record replaces both.
         const std::optional<RecordFormat> format = FormatOf(v);
         if (!format) return Bad("--record", v, "a file name ending in .gif, .mp4, .webm or .mkv");
         o.record = std::string(v);
         o.recordFormat = *format;
         return std::nullopt;
       }},
      {"--record-size",
       [](std::string_view v, HostOptions& o) -> Error {
         const std::optional<VideoSize> size = ParseVideoSize(v);
         if (!size)
           return Bad("--record-size", v,
                      "WxH, even numbers of pixels from " + std::to_string(kSmallestVideoSide) +
                          ", at most " + std::to_string(kLargestVideoSize.width) + "x" +
                          std::to_string(kLargestVideoSize.height));
         o.recordSize = size;
         return std::nullopt;
       }},
      {"--record-hold",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto time = ParseSeconds(v);
         // Zero is a valid value here, unlike for --timeout.
         if (!time) return Bad("--record-hold", v, "a time in seconds (0: no hold)");
         o.recordHold = *time;
         return std::nullopt;
       }},
      {"--scale",
       [](std::string_view v, HostOptions& o) -> Error {
         const auto scale = ParseWhole<int>(v, 1, 16);
         if (!scale) return Bad("--scale", v, "a whole number from 1 to 16");
         o.scale = *scale;
         return std::nullopt;
       }},
  };
  return options;
}

// The options without a value, and what each sets.
const std::map<std::string_view, bool HostOptions::*>& FlagOptions() {
  // Pointers to members let ParseHostOptions set whichever flag was found with one statement; a
  // new flag needs only a row here and its bool in HostOptions.
  static const std::map<std::string_view, bool HostOptions::*> flags = {
      {"--help", &HostOptions::help},
      {"--version", &HostOptions::version},
      {"--fullscreen", &HostOptions::fullscreen},
  };
  return flags;
}

// How many single-letter edits turn `a` into `b`, letter case aside.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // One row of the edit-distance table is enough: after round i, row[j] is the number of edits
  // from the first i letters of `a` to the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  // From an empty prefix of `a`, reaching j letters takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` keeps the previous round's value for j - 1, which the loop overwrites in `row`
    // before it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      // The cheapest of keeping or replacing a letter, inserting one and deleting one. Swapped
      // neighbours count as two edits, so "--dispaly" is 2 away from "--display".
      row[j] = std::min({change, row[j - 1] + 1, above + 1});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "unknown option --dispaly; did you mean --display?", when one is near.
std::string Unknown(std::string_view name) {
  std::string_view nearest;
  // The allowance grows with the name: the nine characters of "--dispaly" give 9 / 3 + 1 = 4
  // edits.
  std::size_t best = name.size() / 3 + 1;  // more edits than that: no guess
  const auto consider = [&](std::string_view option) {
    const std::size_t distance = EditDistance(name, option);
    // With <= a distance equal to the allowance still counts, and of several equally near options
    // the one considered last wins.
    if (distance <= best) {
      best = distance;
      // The view outlives the loops because it points at a key of one of the two static tables.
      nearest = option;
    }
  };
  for (const auto& [option, handler] : ValueOptions()) consider(option);
  for (const auto& [option, flag] : FlagOptions()) consider(option);
  std::string message = "unknown option " + std::string(name);
  if (!nearest.empty()) return message + "; did you mean " + std::string(nearest) + "?";
  return message + " (see --help; -- passes what follows to the program)";
}

}  // namespace

// Returns nullopt on success, else the message for the first thing wrong. Words are taken from
// left to right and stored as they are read, so after an error `options` may be partly filled.
// Rules between options are checked after the loop, which lets them come in any order.
std::optional<std::string> ParseHostOptions(const std::vector<std::string>& args,
                                            HostOptions& options) {
  for (auto arg = args.begin(); arg != args.end(); ++arg) {
    // This has to come before the lookups, which would otherwise report "--" as an unknown option.
    // The "--" itself is not passed on.
    if (*arg == "--") {  // the rest is the program's, as it stands
      options.commandTail.insert(options.commandTail.end(), arg + 1, args.end());
      break;
    }
    // Only two dashes mark a host option; "-x" or "/x" goes to the program, even between host
    // options.
    if (!arg->starts_with("--")) {
      options.commandTail.push_back(*arg);  // the program's own argument
      continue;
    }
    const std::size_t equals = arg->find('=');
    const std::string_view name = std::string_view(*arg).substr(0, equals);
    // Flags are looked up first, so "--help=1" is told that the option takes no value.
    if (const auto flag = FlagOptions().find(name); flag != FlagOptions().end()) {
      if (equals != std::string::npos) return std::string(name) + " takes no value";
      options.*(flag->second) = true;
      continue;
    }
    const auto handler = ValueOptions().find(name);
    if (handler == ValueOptions().end()) return Unknown(name);
    // Only a missing '=' ends here. "--speed=" has an empty value and goes on to the handler,
    // which refuses it.
    if (equals == std::string::npos) {
      return std::string(name) + " needs a value: " + std::string(name) + "=...";
    }
    // The name ends at the first '=', so the value may hold more of them: "--record=a=b.gif"
    // records to "a=b.gif".
    if (Error error = handler->second(std::string_view(*arg).substr(equals + 1), options)) {
      return error;
    }
  }
  const bool timedSnapshots = !options.snapshotAt.empty() || options.snapshotEvery > 0;
  if (timedSnapshots && options.snapshotDir.empty())
    return "--snapshot-at and --snapshot-every need --snapshot-dir";
  const bool scaledVideo =
      options.recordFormat == RecordFormat::kMp4 || options.recordFormat == RecordFormat::kWebm;
  // The format says something only once --record has set it, hence the test for an empty name as
  // well. A .gif or .mkv recording takes no size.
  if (options.recordSize && (options.record.empty() || !scaledVideo))
    return "--record-size is for video recordings: --record=FILE.mp4 or FILE.webm";
  if (options.recordHold && options.record.empty()) return "--record-hold needs --record=FILE";
  return std::nullopt;
}

// Carries over only what the emulated run needs; display, snapshot and recording options stay with
// the host.
pc::RunSetup RunSetupOf(const HostOptions& options) {
  pc::RunSetup setup;
  // Words are joined by single spaces, the first without one in front: "a" and "b c" become "a b
  // c", so the bounds between arguments are not kept.
  for (const std::string& word : options.commandTail)
    setup.commandTail += (setup.commandTail.empty() ? "" : " ") + word;
  setup.seed = options.seed;
  setup.keys = options.keys;
  setup.timeout = options.timeout;
  setup.speedPercent = options.speedPercent;
  return setup;
}

// The reverse of ParseSeconds: the text has as many decimals as the time needs, and reading it
// back gives the same nanoseconds. The time must not be negative, since a minus sign would end up
// among the padded digits.
std::string SecondsText(std::int64_t nanoseconds) {
  std::string text = std::to_string(nanoseconds / 1'000'000'000);
  std::int64_t fraction = nanoseconds % 1'000'000'000;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  // Puts back the leading zeros that to_string drops: for 1'050'000'000 ns the fraction 50000000
  // becomes "050000000", trimmed below to "05", and the result is "1.05".
  digits.insert(0, 9 - digits.size(), '0');
  // The fraction is not zero here, so some digit always stops the trimming.
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

// This text is written by hand, not built from the option tables, so an option added to them must
// be described here as well; the suggestions for unknown names follow the tables by themselves.
std::string HostUsage() {
  return "Host options (what the virtual PC takes; all else goes to the program's DOS\n"
         "command tail, and -- passes what follows to the program as it stands):\n"
         "  --display=window|terminal|none  how to show the PC (default: a window when one\n"
         "                      can be opened, else the terminal, else none)\n"
         "  --fullscreen        start the window fullscreen\n"
         "  --scale=N           open the window at N x 320x240 (default: fit the desktop)\n"
         "  --speed=P           emulated machine speed in percent (default 100)\n"
         "  --seed=N            seed the random generator with N instead of the time of day\n"
         "  --keys=T[,T...]     keystrokes at emulated times T seconds (0: waiting at start)\n"
         "  --timeout=T         end the run after T emulated seconds (exit status 124)\n"
         "  --console=auto|screen|stdout  where DOS standard output goes (auto: the screen\n"
         "                      when it is shown or recorded, else standard output)\n"
         "  --snapshot-dir=DIR  write machine snapshots (.state and .png) into DIR\n"
         "  --snapshot-at=LIST  snapshots at times T (seconds) or fN (refresh N), comma-separated\n"
         "  --snapshot-every=N  a snapshot every N refreshes\n"
         "  --record=FILE       record what the display shows: FILE.gif (exact colours),\n"
         "                      FILE.mp4 (H.264), FILE.webm (VP9) or FILE.mkv (lossless\n"
         "                      FFV1 at the PC's own size, for archives); FILE must not exist\n"
         "  --record-size=WxH   the video's picture size (default 1440x1080, at most 3840x2160)\n"
         "  --record-hold=T     the last screen lasts T seconds in the recording (default: as\n"
         "                      long as the window holds it, else 5; 0: no hold)\n"
         "  --help, --version   this text, or the version\n";
}

}  // namespace host
