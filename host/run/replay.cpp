// The form of a run, written and read in one place. A typed key enters the
// buffer just after a refresh, as a key scripted for that instant does, so
// the key log replays typing exactly; a logged speed change is made again
// at its instant; a run cut short ends at the same emulated time.
#include "host/run/replay.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "host/capture/encoder.h"
#include "host/escaped.h"
#include "platform/checksum.h"
#include "platform/dos.h"

namespace host {
namespace {

// Landscape reads the first 64000 bytes of its map: one height a pixel.
constexpr std::size_t kMapBytes = 64000;

bool Unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// `text` as a query's value: all but the unreserved characters as %XX.
std::string UrlEncoded(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    if (Unreserved(c)) {
      encoded += c;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    encoded += {'%', kHex[byte >> 4], kHex[byte & 15]};
  }
  return encoded;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query's value as it was: %XX, and '+' for a space as a form sends it.
std::optional<std::string> UrlDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] != '%') {
      decoded += text[i];
    } else {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return decoded;
}

std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

std::optional<std::uint32_t> ParseHex8(std::string_view text) {
  std::uint32_t value = 0;
  if (text.size() != 8) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + 8, value, 16);
  if (error != std::errc() || end != text.data() + 8) return std::nullopt;
  return value;
}

std::string TimesText(const std::vector<std::int64_t>& times) {
  std::string text;
  for (const std::int64_t time : times) {
    if (!text.empty()) text += ',';
    text += SecondsText(time);
  }
  return text;
}

std::string SpeedsText(const std::vector<pc::SpeedChange>& speeds) {
  std::string text;
  for (const pc::SpeedChange& change : speeds) {
    if (!text.empty()) text += ',';
    text += SecondsText(change.time) + ":" + std::to_string(change.speedPercent);
  }
  return text;
}

// The pieces of `text` between commas.
std::vector<std::string_view> Pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    pieces.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return pieces;
    start = comma + 1;
  }
}

std::optional<std::uint32_t> Whole32(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// How each parameter is read into the form; false for a bad value.
using Reader = std::function<bool(const std::string& value, RunForm& run)>;

const std::map<std::string, Reader>& Readers() {
  static const std::map<std::string, Reader> readers = {
      {"program",
       [](const std::string& v, RunForm& r) {
         r.program = v;
         return !v.empty();
       }},
      {"args",
       [](const std::string& v, RunForm& r) {
         r.args = v;
         return true;
       }},
      {"seed",
       [](const std::string& v, RunForm& r) {
         const auto seed = Whole32(v);
         r.seed = seed.value_or(0);
         return seed.has_value();
       }},
      {"speed",
       [](const std::string& v, RunForm& r) {
         const auto speed = ParseSpeed(v);
         r.speedPercent = speed.value_or(100);
         return speed.has_value();
       }},
      {"keys",
       [](const std::string& v, RunForm& r) {
         for (const std::string_view piece : Pieces(v)) {
           const auto time = ParseSeconds(piece);
           if (!time || (!r.keys.empty() && *time < r.keys.back())) return false;
           r.keys.push_back(*time);
         }
         return true;
       }},
      {"speeds",
       [](const std::string& v, RunForm& r) {
         for (const std::string_view piece : Pieces(v)) {
           const std::size_t colon = piece.find(':');
           if (colon == std::string_view::npos) return false;
           const auto time = ParseSeconds(piece.substr(0, colon));
           const auto speed = ParseSpeed(piece.substr(colon + 1));
           if (!time || !speed || (!r.speeds.empty() && *time < r.speeds.back().time)) return false;
           r.speeds.push_back({*time, *speed});
         }
         return true;
       }},
      {"mapseed",
       [](const std::string& v, RunForm& r) {
         r.mapSeed = Whole32(v);
         return r.mapSeed.has_value();
       }},
      {"map",
       [](const std::string& v, RunForm& r) {
         r.map = ParseHex8(v);
         return r.map.has_value();
       }},
      {"version",
       [](const std::string& v, RunForm& r) {
         r.version = v;
         return !v.empty();
       }},
      {"check",
       [](const std::string& v, RunForm& r) {
         r.check = ParseHex8(v);
         return r.check.has_value();
       }},
      {"timeout",
       [](const std::string& v, RunForm& r) {
         r.timeout = ParseSeconds(v);
         return r.timeout.has_value() && *r.timeout > 0;
       }},
      {"start",
       [](const std::string& v, RunForm& r) {
         r.start = ParseSeconds(v);
         return r.start.has_value();
       }},
      {"console",
       [](const std::string& v, RunForm& r) {
         r.consoleToHost = v == "stdout";
         return v == "stdout" || v == "screen";
       }},
  };
  return readers;
}

// The address a recording's metadata carries: its line that starts with '?'.
std::optional<std::string> AddressIn(const std::string& comment) {
  std::size_t start = 0;
  while (start < comment.size()) {
    std::size_t end = comment.find('\n', start);
    if (end == std::string::npos) end = comment.size();
    if (comment[start] == '?') return comment.substr(start, end - start);
    start = end + 1;
  }
  return std::nullopt;
}

bool EndsWith(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); });
}

// Says once where the replayed run first differs from the run it replays.
class ReplayWatch final : public pc::Observer {
 public:
  ReplayWatch(RunForm run, std::string program) : run_(std::move(run)), program_(program) {}

  void Refresh(const pc::Machine& machine) override { Look(machine, false); }
  void Exit(const pc::Machine& machine) override { Look(machine, true); }

 private:
  void Look(const pc::Machine& machine, bool ended) {
    if (said_) return;
    if (!run_.version.empty() && run_.version != PROJECT_VERSION)
      return Say("this run was made by version " + run_.version + "; it differs here from 0 s on");
    if (run_.map && !pc::dos.filesOpened.empty()) {
      if (MapChecksum() != run_.map)
        return Say("this run flew another map (CRC-32 " + Hex8(*run_.map) +
                   "); it differs here from 0 s on");
      run_.map.reset();  // the same map: read once
    }
    if (!run_.check || run_.keys.empty()) return;
    const std::vector<std::uint32_t>& checks = pc::session.keyChecksums;
    if (checks.size() >= run_.keys.size()) {
      if (checks[run_.keys.size() - 1] != *run_.check) Differs(run_.keys.back());
      run_.check.reset();  // the machine matched at the last key
    } else if (ended && (pc::session.timeout < 0 || machine.time < pc::session.timeout)) {
      Differs(machine.time);  // it ended before its last key, not by a time-out
    }
  }

  void Differs(std::int64_t from) {
    Say("this run differs here from " + SecondsText(from) + " s on");
  }

  void Say(const std::string& text) {
    said_ = true;
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str());
    if (pc::session.display != nullptr) pc::session.display->Notice(text);
  }

  RunForm run_;
  const std::string program_;
  bool said_ = false;
};

}  // namespace

std::string RunAddress(const RunForm& run) {
  std::string address = "?program=" + UrlEncoded(run.program);
  if (!run.args.empty()) address += "&args=" + UrlEncoded(run.args);
  address += "&seed=" + std::to_string(run.seed) + "&speed=" + std::to_string(run.speedPercent);
  if (!run.keys.empty()) address += "&keys=" + TimesText(run.keys);
  if (!run.speeds.empty()) address += "&speeds=" + SpeedsText(run.speeds);
  if (run.mapSeed) address += "&mapseed=" + std::to_string(*run.mapSeed);
  if (run.map) address += "&map=" + Hex8(*run.map);
  address += "&version=" + UrlEncoded(run.version);
  if (run.check) address += "&check=" + Hex8(*run.check);
  if (run.timeout) address += "&timeout=" + SecondsText(*run.timeout);
  if (run.start) address += "&start=" + SecondsText(*run.start);
  if (run.consoleToHost) address += "&console=stdout";
  return address;
}

std::optional<RunForm> ParseRunAddress(std::string_view address, std::string& why) {
  const std::size_t question = address.find('?');
  if (question == std::string_view::npos) {
    why = "not an address of a run: no '?' before its parameters";
    return std::nullopt;
  }
  std::string_view query = address.substr(question + 1);
  query = query.substr(0, query.find('#'));
  RunForm run;
  std::vector<std::string> seen;
  for (std::size_t start = 0; start <= query.size();) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view parameter = query.substr(start, end - start);
    start = end + 1;
    if (parameter.empty()) continue;
    const std::size_t equals = parameter.find('=');
    const std::string name(parameter.substr(0, equals));
    const auto reader = Readers().find(name);
    if (reader == Readers().end()) {
      why = "the address has an unknown parameter '" + Escaped(name) + "'";
      return std::nullopt;
    }
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      why = "the address gives " + name + " twice";
      return std::nullopt;
    }
    seen.push_back(name);
    const std::optional<std::string> value =
        equals == std::string_view::npos ? std::nullopt : UrlDecoded(parameter.substr(equals + 1));
    if (!value || !reader->second(*value, run)) {
      why = "bad value '" + Escaped(parameter.substr(std::min(equals + 1, parameter.size()))) +
            "' for " + name + " in the address";
      return std::nullopt;
    }
  }
  for (const char* required : {"program", "seed", "speed"}) {
    if (std::find(seen.begin(), seen.end(), required) == seen.end()) {
      why = std::string("the address lacks ") + required + "=";
      return std::nullopt;
    }
  }
  return run;
}

std::optional<RunForm> ReplayedRun(const std::string& addressOrRecording, std::string& why) {
  if (addressOrRecording.find('?') != std::string::npos)
    return ParseRunAddress(addressOrRecording, why);
  const std::string& path = addressOrRecording;
  std::optional<std::string> comment;
  std::string problem;
  if (EndsWith(path, ".gif")) {
    comment = GifComment(path, problem);
  } else if (EndsWith(path, ".mp4") || EndsWith(path, ".webm") || EndsWith(path, ".mkv")) {
    comment = VideoComment(path, problem);
  } else {
    problem = "neither an address (?program=...) nor a recording (.gif, .mp4, .webm, .mkv)";
  }
  const std::optional<std::string> address = comment ? AddressIn(*comment) : std::nullopt;
  if (comment && !address) problem = "its metadata names no run";
  if (!address) {
    why = "cannot replay '" + Escaped(path) + "': " + problem;
    return std::nullopt;
  }
  std::optional<RunForm> run = ParseRunAddress(*address, problem);
  if (!run) why = "cannot replay '" + Escaped(path) + "': " + problem;
  return run;
}

void TakeRun(const RunForm& run, HostOptions& options) {
  options.seed = run.seed;
  options.speedPercent = run.speedPercent;
  options.keys = run.keys;
  options.speedChanges = run.speeds;
  options.commandTail.clear();
  if (!run.args.empty()) options.commandTail.push_back(run.args);
  if (run.timeout) {
    options.timeout = run.timeout;
    options.timeoutText = SecondsText(*run.timeout);
  }
  if (run.start) options.startAt = run.start;
  options.console = run.consoleToHost ? ConsoleChoice::kStdout : ConsoleChoice::kScreen;
}

std::optional<std::uint32_t> MapChecksum() {
  if (pc::dos.filesOpened.empty()) return std::nullopt;
  std::ifstream file(pc::dos.filesOpened.front(), std::ios::binary);
  std::vector<std::uint8_t> bytes(kMapBytes);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
  return pc::Crc32(bytes);
}

std::unique_ptr<pc::Observer> MakeReplayWatch(const RunForm& run, const std::string& program) {
  return std::make_unique<ReplayWatch>(run, program);
}

RunForm FormOf(const RunFacts& facts, const std::string& program) {
  const HostOptions& options = *facts.options;
  RunForm run;
  run.program = program;
  for (const std::string& word : options.commandTail) {
    if (!run.args.empty()) run.args += ' ';
    run.args += word;
  }
  run.seed = options.seed.value_or(0);
  run.speedPercent = options.speedPercent;
  run.keys = facts.keys;
  run.speeds = facts.speeds;
  run.map = facts.map;
  run.version = PROJECT_VERSION;
  if (!facts.keys.empty()) run.check = facts.check;
  run.timeout = facts.cutShortAt;
  run.start = options.startAt;
  run.consoleToHost = facts.dosOutputToHost;
  return run;
}

namespace {

// A character a shell takes as itself outside quotes (in bash, dash and
// zsh alike), anywhere but at the start of a word.
bool PlainInShell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./=,:+%@").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellWord(const std::string& word) {
  // zsh expands a word that starts with '=' to a program's path.
  if (!word.empty() && word[0] != '=' && std::all_of(word.begin(), word.end(), PlainInShell))
    return word;
  // Control characters and bytes that are no text would reach the
  // terminal as they are: those words are written with their escapes,
  // which bash and zsh read back in $'...'.
  if (Escaped(word) != word) {
    std::string escapable;
    for (const char c : word) {
      if (c == '\\' || c == '\'') escapable += '\\';
      escapable += c;
    }
    return "$'" + Escaped(escapable) + "'";
  }
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::optional<std::vector<std::string>> ShellWords(std::string_view text) {
  std::vector<std::string> words;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      inWord = false;
      continue;
    }
    if (!inWord) words.emplace_back();
    inWord = true;
    if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      words.back() += text.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == '\\' && i + 1 < text.size()) {
      words.back() += text[++i];
    } else if (PlainInShell(c) && !(c == '=' && words.back().empty())) {
      words.back() += c;
    } else {
      return std::nullopt;
    }
  }
  return words;
}

std::string ReplayOptions(const RunFacts& run) {
  const HostOptions& options = *run.options;
  std::string text = "--seed=" + std::to_string(options.seed.value_or(0)) +
                     " --speed=" + std::to_string(options.speedPercent);
  if (!run.keys.empty()) text += " --keys=" + TimesText(run.keys);
  if (run.cutShortAt) text += " --timeout=" + SecondsText(*run.cutShortAt);
  // The recording starts there; the run itself starts at 0 all the same.
  if (options.startAt) text += " --start-at=" + SecondsText(*options.startAt);
  // Where DOS output went, said outright: left to choose, the replay would
  // choose by its own standard output.
  text += run.dosOutputToHost ? " --console=stdout" : " --console=screen";
  // A program argument that reads as a host option goes after "--".
  const bool separate =
      std::any_of(options.commandTail.begin(), options.commandTail.end(),
                  [](const std::string& word) { return word.rfind("--", 0) == 0; });
  if (separate) text += " --";
  for (const std::string& word : options.commandTail) text += ' ' + ShellWord(word);
  return text;
}

}  // namespace host
