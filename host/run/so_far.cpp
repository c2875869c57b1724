// The run so far, from the session's logs, and its options.
#include "host/run/so_far.h"

#include <algorithm>
#include <string_view>

#include "host/escaped.h"
#include "host/run/values.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/session.h"

namespace host {

pc::Run RunSoFar(std::optional<std::int64_t> cutShortAt) {
  pc::Run run = pc::session.run;
  run.keys = pc::KeysSoFar();
  run.speedChanges = pc::SpeedChangesSoFar();
  run.console =
      pc::consoleRouting.dosStdout != nullptr ? pc::Console::kStdout : pc::Console::kScreen;
  if (cutShortAt) run.timeout = cutShortAt;
  run.map = pc::dos.dataChecksum;
  run.version = PROJECT_VERSION;
  run.check = pc::LastKeyChecksum();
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
