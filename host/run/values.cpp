// The run's values as text.
#include "host/run/values.h"

#include <algorithm>

#include "platform/clock.h"

namespace host {
namespace {

// The pieces of `text` between commas, each read by `read`; nullopt when
// one is not read.
template <typename Item, typename Read>
std::optional<std::vector<Item>> Pieces(std::string_view text, Read read) {
  std::vector<Item> items;
  // An empty piece goes to `read` like any other, and both readers used here refuse it: "", "1,,2"
  // and "1," all give nullopt rather than a shorter list.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // After the last comma `comma` is npos, so the count is at least what is left and substr stops
    // at the end of the text.
    const std::optional<Item> item = read(text.substr(start, comma - start));
    if (!item) return std::nullopt;
    items.push_back(*item);
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

}  // namespace

std::optional<std::int64_t> ParseSeconds(std::string_view text) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The digit test also keeps out a sign, which the range check alone would miss: from_chars reads
  // "-0" as 0, so "-0.5" would pass as half a second.
  if (whole.empty() || !digits(whole) || !digits(fraction)) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  // Bounding the whole seconds first keeps the multiplication below within kLongestRun.
  const auto seconds = ParseWhole<std::int64_t>(whole, 0, pc::kLongestRun / 1'000'000'000);
  if (!seconds) return std::nullopt;
  std::int64_t nanoseconds = 0;
  // Nine places are taken whatever the length, missing ones as 0: the fraction "05" becomes
  // 50000000.
  for (std::size_t i = 0; i < 9; ++i) {
    nanoseconds = nanoseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  // The tenth digit alone decides the rounding. A carry needs no special case: 0.9999999995 gives
  // 1000000000 here, which the sum turns into exactly 1 s.
  if (fraction.size() > 9 && fraction[9] >= '5') ++nanoseconds;
  const std::int64_t time = *seconds * 1'000'000'000 + nanoseconds;
  // The whole seconds can be within the limit while the fraction goes past it.
  if (time > pc::kLongestRun) return std::nullopt;
  return time;
}

std::string SecondsText(std::int64_t nanoseconds) {
  std::string text = std::to_string(nanoseconds / 1'000'000'000);
  const std::int64_t fraction = nanoseconds % 1'000'000'000;
  if (fraction == 0) return text;
  // Nine digits, the leading zeros kept: 6.05 s is "6.05", not "6.5".
  std::string digits = std::to_string(fraction);
  digits.insert(0, 9 - digits.size(), '0');
  // The fraction is not 0 here, so a digit other than 0 is found: "050000000" becomes "05".
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

std::optional<int> ParseSpeed(std::string_view text) { return ParseWhole<int>(text, 1, 100000); }

std::optional<std::vector<std::int64_t>> ParseTimes(std::string_view text) {
  auto times = Pieces<std::int64_t>(text, ParseSeconds);
  if (times) std::sort(times->begin(), times->end());
  return times;
}

std::string TimesText(const std::vector<std::int64_t>& times) {
  std::string text;
  for (const std::int64_t time : times) {
    if (!text.empty()) text += ',';
    text += SecondsText(time);
  }
  return text;
}

std::optional<std::vector<pc::SpeedChange>> ParseSpeedChanges(std::string_view text) {
  auto changes = Pieces<pc::SpeedChange>(text, [](std::string_view piece) {
    // The first colon splits the piece; a second one stays in the speed, where ParseWhole refuses
    // it as text left over.
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return std::optional<pc::SpeedChange>();
    const auto time = ParseSeconds(piece.substr(0, colon));
    const auto speed = ParseSpeed(piece.substr(colon + 1));
    if (!time || !speed) return std::optional<pc::SpeedChange>();
    return std::optional<pc::SpeedChange>(pc::SpeedChange{*time, *speed});
  });
  if (changes) {
    std::stable_sort(
        changes->begin(), changes->end(),
        [](const pc::SpeedChange& a, const pc::SpeedChange& b) { return a.time < b.time; });
  }
  return changes;
}

std::string SpeedChangesText(const std::vector<pc::SpeedChange>& changes) {
  std::string text;
  for (const pc::SpeedChange& change : changes) {
    if (!text.empty()) text += ',';
    text += SecondsText(change.time) + ":" + std::to_string(change.speedPercent);
  }
  return text;
}

}  // namespace host
