// Quoting what a person gave in a message, as plain text on one line.
#include "host/escaped.h"

#include <cstdint>

namespace host {

namespace {

// The length of the UTF-8 character that `text` starts with, 0 when it
// starts with a control character or a byte that begins none: C0, DEL,
// C1 (U+0080 to U+009F), stray, overlong or surrogate bytes.
std::size_t PrintableLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  std::uint32_t code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  constexpr std::uint32_t kShortest[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The most a message quotes of what a person gave, in bytes given: a line
// stays a line however much was given.
constexpr std::size_t kLongestQuote = 1024;

}  // namespace

std::string Escaped(std::string_view text) {
  const std::size_t given = text.size();
  std::string shown;
  while (!text.empty()) {
    if (given - text.size() >= kLongestQuote)
      return shown + "... (" + std::to_string(given) + " bytes)";
    const std::size_t length = PrintableLength(text);
    if (length > 0) {
      shown += text.substr(0, length);
      text.remove_prefix(length);
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(text[0]);
    text.remove_prefix(1);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\r') {
      shown += "\\r";
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return shown;
}

}  // namespace host
