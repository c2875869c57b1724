// The run so far, as the session made it, and the host options that make
// it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run.h"

namespace host {

// The run so far: the run the session was started with, its keys and speed
// changes as they came, where DOS output went, the map it read, this
// build's version and the machine just after its last key; cut short at
// `cutShortAt` (its time-out from there) when the program did not end it.
pc::Run RunSoFar(std::optional<std::int64_t> cutShortAt = std::nullopt);

// The run's options: "--seed=S --speed=P [--keys=...] [--timeout=T]
// [--start-at=T] --console=screen|stdout [--] [command tail]", the tail
// quoted for a shell where it needs it. No option replays a speed change.
std::string ReplayOptions(const pc::Run& run);

// `word` as a shell reads it back: as it is when every character is plain,
// else in quotes ('...'; $'...' with escapes where it holds control
// characters or bytes that are no text).
std::string ShellWord(const std::string& word);

// The words of a command line made of plain characters, '...' and \x (as
// ShellWord writes them but $'...', and as a script quotes a path);
// nullopt for anything else a shell would read differently.
std::optional<std::vector<std::string>> ShellWords(std::string_view text);

}  // namespace host
