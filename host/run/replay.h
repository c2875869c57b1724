// A run named by one form, the same in the page's address, in the line
// that records a run again and in a recording's metadata:
//   ?program=P&args=A&seed=N&speed=P&keys=T,T&speeds=T:P,T:P&mapseed=N&map=X
//   &version=V&check=X&timeout=T&start=T&console=stdout
// in that order, each left out where the run has none of it (args, keys,
// speeds, mapseed, map, check, timeout, start, console). Times are seconds
// as SecondsText writes them; map and check are CRC-32s in 8 lower-case
// hex digits: of the map landscape read, and of the machine just after the
// run's last key entered the BIOS buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/options.h"
#include "platform/display.h"
#include "platform/session.h"

namespace host {

struct RunForm {
  std::string program;
  std::string args;  // the DOS command tail
  std::uint32_t seed = 0;
  int speedPercent = 100;                // at the start
  std::vector<std::int64_t> keys;        // emulated ns, ascending
  std::vector<pc::SpeedChange> speeds;   // made while it ran
  std::optional<std::uint32_t> mapSeed;  // the page's map, made from this seed
  std::optional<std::uint32_t> map;      // CRC-32 of the map's bytes
  std::string version;                   // of the program that made it
  std::optional<std::uint32_t> check;    // pc::MachineChecksum at the last key
  std::optional<std::int64_t> timeout;   // where the run was cut short
  std::optional<std::int64_t> start;     // where it is shown from
  bool consoleToHost = false;            // DOS output went to the host's standard output
};

// The form's address: its query, "?program=...".
std::string RunAddress(const RunForm& run);

// The run an address names (a page's whole URL, or its "?query");
// nullopt with `why` when it names none.
std::optional<RunForm> ParseRunAddress(std::string_view address, std::string& why);

// The run that --replay names: an address (anything with a '?'), or a
// recording file whose metadata carries one.
std::optional<RunForm> ReplayedRun(const std::string& addressOrRecording, std::string& why);

// The options of the run: its seed, speed, keys, speed changes, command
// tail, console, and its time-out and start where it has them.
void TakeRun(const RunForm& run, HostOptions& options);

// The CRC-32 of the map the run read (the first file it opened, up to the
// 64000 bytes landscape reads), nullopt when it opened none.
std::optional<std::uint32_t> MapChecksum();

// A replayed run's watch: says once, on standard error and to the display,
// where the run first differs from `run` (another version or map, or
// another machine at the last key).
std::unique_ptr<pc::Observer> MakeReplayWatch(const RunForm& run, const std::string& program);

// The facts of a run as it ends, for its form and its options.
struct RunFacts {
  const HostOptions* options = nullptr;    // as the run had them, its seed chosen
  std::vector<std::int64_t> keys;          // when every keystroke entered the buffer, ns
  std::vector<pc::SpeedChange> speeds;     // each speed change
  std::optional<std::uint32_t> check;      // the machine just after the last key
  std::optional<std::uint32_t> map;        // the map it read
  std::optional<std::int64_t> cutShortAt;  // the end, when the program did not end the run
  bool dosOutputToHost = false;            // DOS standard output went to the host's
};

// The run's form, made by `program` of this build.
RunForm FormOf(const RunFacts& run, const std::string& program);

// The run's options: "--seed=S --speed=P [--keys=...] [--timeout=T]
// [--start-at=T] --console=screen|stdout [--] [program arguments]", each word quoted
// for a shell where it needs it. No option replays a speed change.
std::string ReplayOptions(const RunFacts& run);

// `word` as a shell reads it back: as it is when every character is plain,
// else in quotes ('...'; $'...' with escapes where it holds control
// characters or bytes that are no text).
std::string ShellWord(const std::string& word);

// The words of a command line made of plain characters, '...' and \x (as
// ShellWord writes them but $'...', and as a script quotes a path);
// nullopt for anything else a shell would read differently.
std::optional<std::vector<std::string>> ShellWords(std::string_view text);

}  // namespace host
