// The run's values as text, written and read in one place for the host
// options and the run's address: whole numbers, emulated nanoseconds as
// decimal seconds exact to the nanosecond, speeds in percent.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run.h"

namespace host {

// A decimal whole number within [low, high].
template <typename T>
std::optional<T> ParseWhole(std::string_view text, T low, T high) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Decimal seconds (digits, optionally a point and more digits) as exact
// emulated nanoseconds, rounded to the nearest; nullopt beyond the longest
// run the clock holds.
std::optional<std::int64_t> ParseSeconds(std::string_view text);

// Emulated nanoseconds as decimal seconds that ParseSeconds reads back as
// the same time: "0", "12", "6.05", "3.141592653".
std::string SecondsText(std::int64_t nanoseconds);

// A speed in percent, 1 to 100000.
std::optional<int> ParseSpeed(std::string_view text);

// Keystroke instants, "T,T,...": in time order however they were given,
// an instant given twice two keys at once; nullopt when a piece is no time.
std::optional<std::vector<std::int64_t>> ParseTimes(std::string_view text);
std::string TimesText(const std::vector<std::int64_t>& times);

// Speed changes, "T:P,T:P,...": in time order (those at one instant in
// the order given); nullopt when a piece is no time and speed.
std::optional<std::vector<pc::SpeedChange>> ParseSpeedChanges(std::string_view text);
std::string SpeedChangesText(const std::vector<pc::SpeedChange>& changes);

}  // namespace host
