// The options of a recorded run. A typed key enters the buffer just after
// a refresh, as a key scripted for that instant does, so the key log as
// --keys replays typing exactly; a run cut short ends at the same emulated
// time under --timeout.
#include "platform/host/capture/replay.h"

#include <algorithm>

namespace host {
namespace {

// `word` as the shell reads it back.
std::string ShellWord(const std::string& word) {
  // An empty word is not plain, as it would vanish from the command; it becomes ''. An address is
  // not plain either, because of its '?' and '&'.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./=,:+%@").find(c) != std::string_view::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // put in and the quoting opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace

std::string ReplayOptions(const RunFacts& run) {
  const HostOptions& options = *run.options;
  std::string text = "--seed=" + std::to_string(options.seed.value_or(0)) +
                     " --speed=" + std::to_string(options.speedPercent);
  if (!run.keys.empty()) {
    text += " --keys=";
    for (std::size_t i = 0; i < run.keys.size(); ++i) {
      if (i > 0) text += ',';
      text += SecondsText(run.keys[i]);
    }
  }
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
  for (const std::string& word : options.commandTail) {
    text += ' ';
    text += ShellWord(word);
  }
  return text;
}

std::string ReplayLimit(const RunFacts& run) {
  if (!run.speedChangedAt) return "";
  return "the speed changed at " + SecondsText(*run.speedChangedAt) +
         " s, which no option replays: the same run up to there";
}

}  // namespace host
