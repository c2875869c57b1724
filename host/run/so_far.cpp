// The run so far, from the session's logs, and its options.
#include "host/run/so_far.h"

#include <algorithm>
#include <string_view>

#include "host/run/values.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/session.h"

namespace host {

pc::Run RunSoFar(std::optional<std::int64_t> cutShortAt) {
  pc::Run run = pc::session.run;
  run.keys = pc::session.keyLog;
  run.speedChanges = pc::session.speedLog;
  run.console =
      pc::consoleRouting.dosStdout != nullptr ? pc::Console::kStdout : pc::Console::kScreen;
  if (cutShortAt) run.timeout = cutShortAt;
  run.map = pc::dos.dataChecksum;
  run.version = PROJECT_VERSION;
  const std::vector<std::uint32_t>& checks = pc::session.keyChecksums;
  run.check.reset();
  if (!run.keys.empty() && checks.size() == run.keys.size()) run.check = checks.back();
  return run;
}

std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./=,:+%@").find(c) != std::string_view::npos;
  });
  if (plain) return word;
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

std::string ReplayOptions(const pc::Run& run) {
  std::string text = "--seed=" + std::to_string(run.seed.value_or(0)) +
                     " --speed=" + std::to_string(run.speedPercent);
  if (!run.keys.empty()) text += " --keys=" + TimesText(run.keys);
  if (run.timeout) text += " --timeout=" + SecondsText(*run.timeout);
  // The recording starts there; the run itself starts at 0 all the same.
  if (run.start) text += " --start-at=" + SecondsText(*run.start);
  // Where DOS output went, said outright: left to choose, the replay would
  // choose by its own standard output.
  text += run.console == pc::Console::kStdout ? " --console=stdout" : " --console=screen";
  if (run.commandTail.empty()) return text;
  // A command tail that reads as a host option goes after "--".
  if (run.commandTail.starts_with("--")) text += " --";
  return text + " " + ShellWord(run.commandTail);
}

}  // namespace host
