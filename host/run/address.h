// A run's address: the one form that names a run, the same in the page's
// address, in the line that records a run again and in a recording's
// metadata, written and read here for every surface (the page calls these
// through its module):
//   ?program=P&args=A&seed=N&speed=P&keys=T,T&speeds=T:P,T:P&mapseed=N&map=X
//   &version=V&check=X&timeout=T&start=T&console=stdout
// in that order, each left out where the run has none of it (args, keys,
// speeds, mapseed, map, check, timeout, start, console). Values are
// URL-encoded; times are seconds as SecondsText writes them; map and check
// are CRC-32s in 8 lower-case hex digits: of the bytes landscape read of
// its map, and of the machine just after the run's last key entered the
// BIOS buffer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/run.h"

namespace host {

// The most an address may hold: a run named by more is refused, so that a
// hostile address or recording cannot make a run that costs without bound.
constexpr std::size_t kLongestAddress = 1 << 20;  // characters
constexpr std::size_t kMostEvents = 10000;        // keys, and speed changes

// The run's address: its query, "?program=...".
std::string RunAddress(const pc::Run& run);

// The run an address names (a page's whole URL, or its "?query"): only
// program= is needed, the rest as the host options have it by default
// (the seed from the time of day, speed 100, DOS output to the screen).
// Keys and speed changes are taken in time order however they are given.
// nullopt with `why` when it names none.
std::optional<pc::Run> ReadRunAddress(std::string_view address, std::string& why);

}  // namespace host
