// The run's address, written and read by one table of its fields.
#include "host/run/address.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "host/escaped.h"
#include "host/run/values.h"

namespace host {
namespace {

// Turns a run into a URL query and back through kFields, a table whose entries each pair a
// parameter's writer with its reader. RunAddress walks the table in order and joins what the
// writers return. ReadRunAddress splits the query at '&', finds each name with FieldNamed, decodes
// the value and passes it to that entry's reader. Writers encode their own text, but decoding
// happens once, before a reader is called, so a reader must not decode again.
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
    // Goes through an unsigned byte because char may be signed, and a negative value would index
    // outside kHex. Byte 0xE9 gives 14 and 9, so "%E9".
    const auto byte = static_cast<std::uint8_t>(c);
    encoded += {'%', kHex[byte >> 4], kHex[byte & 15]};
  }
  return encoded;
}

// Takes both cases, though UrlEncoded writes upper case only; -1 marks a character that is no
// digit, which UrlDecoded tests for.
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
    // A literal plus survives a round trip because UrlEncoded writes it as %2B.
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] != '%') {
      decoded += text[i];
    } else {
      // Both digits must lie inside the text: "%41" has size 3 and passes with i at 0, while "%4"
      // is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      // Skips the two digits; the loop's own step skips the '%'.
      i += 2;
    }
  }
  return decoded;
}

// The buffer holds eight digits and the closing NUL. Zero padding gives 255 as "000000ff", the
// fixed width ParseHex8 insists on.
std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

std::optional<std::uint32_t> ParseHex8(std::string_view text) {
  std::uint32_t value = 0;
  if (text.size() != 8) return std::nullopt;
  // from_chars stops quietly at the first character that is no hex digit, so the end must be
  // checked as well as the error: "12345xyz" parses but ends early and is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + 8, value, 16);
  if (error != std::errc() || end != text.data() + 8) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> ParseWhole32(std::string_view text) {
  return ParseWhole<std::uint32_t>(text, 0, UINT32_MAX);
}

// A field of the address: its name, what a good value is (for the line
// that refuses a bad one), its value in a run as the address writes it
// (text URL-encoded, times and numbers as they are; nullopt: left out),
// and how a value, decoded, is read into a run (false: a bad value). The
// table's order is the address's.
struct Field {
  std::string_view name;
  std::string_view expected;
  // Plain function pointers suffice because the table's lambdas capture nothing, which also lets
  // the table be constexpr.
  std::optional<std::string> (*write)(const pc::Run& run);
  // May leave a placeholder in the run when it returns false; ReadRunAddress then drops the whole
  // run.
  bool (*read)(const std::string& value, pc::Run& run);
};

using Text = std::optional<std::string>;

// clang-format off
constexpr std::array<Field, 13> kFields = {{
    {"program", "memorial or landscape",
     [](const pc::Run& r) -> Text { return UrlEncoded(r.program); },
     [](const std::string& v, pc::Run& r) { r.program = v; return !v.empty(); }},
    {"args", "the DOS command tail",
     [](const pc::Run& r) -> Text {
       // An empty Text makes RunAddress leave the parameter out altogether, rather than write
       // "args=" with nothing after it.
       return r.commandTail.empty() ? Text() : UrlEncoded(r.commandTail);
     },
     [](const std::string& v, pc::Run& r) { r.commandTail = v; return true; }},
    {"seed", "a whole number from 0 to 4294967295",
     [](const pc::Run& r) -> Text { return std::to_string(r.seed.value_or(0)); },
     [](const std::string& v, pc::Run& r) { r.seed = ParseWhole32(v); return r.seed.has_value(); }},
    {"speed", "a percentage from 1 to 100000",
     [](const pc::Run& r) -> Text { return std::to_string(r.speedPercent); },
     [](const std::string& v, pc::Run& r) {
       const auto speed = ParseSpeed(v);
       // The fallback only fills the field; the result still reports the bad value, so the address
       // is refused and not played at 100.
       r.speedPercent = speed.value_or(100);
       return speed.has_value();
     }},
    {"keys", "times in seconds, T[,T...]",
     [](const pc::Run& r) -> Text { return r.keys.empty() ? Text() : TimesText(r.keys); },
     [](const std::string& v, pc::Run& r) {
       auto keys = ParseTimes(v);
       r.keys = keys.value_or(std::vector<std::int64_t>{});
       return keys.has_value();
     }},
    {"speeds", "speed changes T:P[,T:P...] in seconds and percent",
     [](const pc::Run& r) -> Text {
       return r.speedChanges.empty() ? Text() : SpeedChangesText(r.speedChanges);
     },
     [](const std::string& v, pc::Run& r) {
       auto changes = ParseSpeedChanges(v);
       r.speedChanges = changes.value_or(std::vector<pc::SpeedChange>{});
       return changes.has_value();
     }},
    {"mapseed", "a whole number from 0 to 4294967295",
     [](const pc::Run& r) -> Text { return r.mapSeed ? std::to_string(*r.mapSeed) : Text(); },
     [](const std::string& v, pc::Run& r) { r.mapSeed = ParseWhole32(v); return r.mapSeed.has_value(); }},
    {"map", "a CRC-32 in 8 hex digits",
     [](const pc::Run& r) -> Text { return r.map ? Hex8(*r.map) : Text(); },
     [](const std::string& v, pc::Run& r) { r.map = ParseHex8(v); return r.map.has_value(); }},
    {"version", "the version that made the run",
     [](const pc::Run& r) -> Text {
       return r.version.empty() ? Text() : UrlEncoded(r.version);
     },
     [](const std::string& v, pc::Run& r) { r.version = v; return !v.empty(); }},
    {"check", "a CRC-32 in 8 hex digits",
     [](const pc::Run& r) -> Text { return r.check ? Hex8(*r.check) : Text(); },
     [](const std::string& v, pc::Run& r) { r.check = ParseHex8(v); return r.check.has_value(); }},
    {"timeout", "a time in seconds above 0",
     [](const pc::Run& r) -> Text { return r.timeout ? SecondsText(*r.timeout) : Text(); },
     [](const std::string& v, pc::Run& r) {
       // Zero parses as a time but is refused here, unlike for start, which accepts whatever
       // ParseSeconds does.
       r.timeout = ParseSeconds(v);
       return r.timeout.has_value() && *r.timeout > 0;
     }},
    {"start", "a time in seconds",
     [](const pc::Run& r) -> Text { return r.start ? SecondsText(*r.start) : Text(); },
     [](const std::string& v, pc::Run& r) { r.start = ParseSeconds(v); return r.start.has_value(); }},
    {"console", "screen or stdout",
     [](const pc::Run& r) -> Text { return r.console == pc::Console::kStdout ? "stdout" : Text(); },
     [](const std::string& v, pc::Run& r) {
       // "screen" is accepted although the writer never produces it, leaving the parameter out for
       // that case.
       r.console = v == "stdout" ? pc::Console::kStdout : pc::Console::kScreen;
       return v == "stdout" || v == "screen";
     }},
}};
// clang-format on

const Field* FieldNamed(std::string_view name) {
  // Names match exactly, case included. The pointer leads into the static table, so it and the
  // name it holds stay valid after the call.
  for (const Field& field : kFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Why a run read whole may not be made: it holds more than a run may.
std::string TooMany(const pc::Run& run) {
  const auto said = [](std::size_t count, const char* what) {
    return "the address names " + std::to_string(count) + " " + what + ", more than the " +
           std::to_string(kMostEvents) + " a run may have";
  };
  // Exactly kMostEvents is still allowed; keys are reported first when both lists are too long.
  if (run.keys.size() > kMostEvents) return said(run.keys.size(), "keys");
  if (run.speedChanges.size() > kMostEvents) return said(run.speedChanges.size(), "speed changes");
  return "";
}

}  // namespace

std::string RunAddress(const pc::Run& run) {
  std::string address;
  for (const Field& field : kFields) {
    if (const Text value = field.write(run)) {
      // The first parameter written gets '?', the later ones '&':
      // "?program=landscape&seed=7&speed=100". A run without a seed is written with seed=0.
      address += address.empty() ? "?" : "&";
      address.append(field.name).append("=").append(*value);
    }
  }
  return address;
}

std::optional<pc::Run> ReadRunAddress(std::string_view address, std::string& why) {
  // Checked before any decoding, so an overlong address costs no parsing.
  if (address.size() > kLongestAddress) {
    why = "the address is " + std::to_string(address.size()) + " characters long, more than the " +
          std::to_string(kLongestAddress) + " a run's address may have";
    return std::nullopt;
  }
  const std::size_t question = address.find('?');
  if (question == std::string_view::npos) {
    why = "not an address of a run: no '?' before its parameters";
    return std::nullopt;
  }
  std::string_view query = address.substr(question + 1);
  // Drops a page's fragment; without a '#', find returns npos and substr keeps the whole query.
  query = query.substr(0, query.find('#'));
  pc::Run run;
  run.console = pc::Console::kScreen;  // unless it says stdout
  std::vector<std::string_view> seen;
  // For "a=1&b=2" start goes 0, 4, 8 and the loop ends past size 7. Since end is at most the size,
  // start always moves forward; a trailing '&' yields one empty parameter, skipped below.
  for (std::size_t start = 0; start <= query.size();) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view parameter = query.substr(start, end - start);
    start = end + 1;
    if (parameter.empty()) continue;
    const std::size_t equals = parameter.find('=');
    const std::string_view name = parameter.substr(0, equals);
    const Field* field = FieldNamed(name);
    if (field == nullptr) {
      why = "the address has an unknown parameter '" + Escaped(name) + "'";
      return std::nullopt;
    }
    // A repeated parameter is refused even when both values agree, so neither silently overrides
    // the other.
    if (std::find(seen.begin(), seen.end(), field->name) != seen.end()) {
      why = "the address gives " + std::string(field->name) + " twice";
      return std::nullopt;
    }
    seen.push_back(field->name);
    const std::optional<std::string> value =
        equals == std::string_view::npos ? std::nullopt : UrlDecoded(parameter.substr(equals + 1));
    // A name without '=' has no value and fails here, whereas "args=" carries an empty one that
    // its reader accepts.
    if (!value || !field->read(*value, run)) {
      // Without an '=', equals is npos and adding 1 wraps to 0, so the message quotes the whole
      // parameter; for "seed=abc" it quotes "abc".
      why = "bad value '" + Escaped(parameter.substr(std::min(equals + 1, parameter.size()))) +
            "' for " + std::string(field->name) + " in the address: expected " +
            std::string(field->expected);
      return std::nullopt;
    }
  }
  if (std::find(seen.begin(), seen.end(), "program") == seen.end()) {
    why = "the address lacks program=";
    return std::nullopt;
  }
  // Also clears any earlier text in why when the run is within its limits.
  why = TooMany(run);
  if (!why.empty()) return std::nullopt;
  return run;
}

}  // namespace host
