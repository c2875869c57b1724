// The line that records a run again: it comes last on the terminal, after
// the program's own output, and pasted into a shell it records the same
// run and runs nothing else, whatever the program's path or ./play's name
// holds.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/capture/runs.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Quote;

constexpr const char* kSaid = "memorial: to record this run again: ";

// Everything a command writes to a terminal of 80x25 of its own, to its
// end (at most 60 s); its status in `status`.
std::string OnTerminal(const testsupport::Command& command, int& status) {
  int terminal = -1;
  const pid_t child = testsupport::SpawnInTerminal(command, 80, 25, terminal);
  if (child <= 0) return "";
  std::string shown;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 60000) <= 0) break;
    char bytes[4096];
    const ssize_t got = read(terminal, bytes, sizeof bytes);
    if (got <= 0) break;
    shown.append(bytes, static_cast<std::size_t>(got));
  }
  close(terminal);
  const std::optional<testsupport::Ended> ended = testsupport::Wait(child, 30);
  status = ended ? ended->status : -1;
  return shown;
}

// The line comes after what the program leaves on the terminal: after the
// terminal display has left its alternate screen, and after the page of a
// run shown in no display (memorial's closing page, 23 lines), so that an
// 80x25 terminal keeps it in view; nothing but its line end follows it.
// It names the program as ./play started it.
TEST(AgainLine, ComesLastOnTheTerminal) {
  const struct {
    std::vector<std::string> options;
    std::string before;  // what the line follows
  } cases[] = {
      {{"--display=terminal", "--keys=1", "/?"}, "\x1b[?1049l"},
      {{"--display=none", "--keys=30"}, "This was coded by"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    testsupport::Command command;
    command.argv = {MEMORIAL_PROGRAM, "--seed=1", "--record=shown.gif"};
    command.argv.insert(command.argv.end(), c.options.begin(), c.options.end());
    command.environment = {"LOADERS_STARTED_AS=./play memorial"};
    command.folder = dir.path().string();
    int status = -1;
    const std::string shown = OnTerminal(command, status);
    EXPECT_EQ(status, 0) << c.options[0] << shown;
    const std::size_t before = shown.rfind(c.before);
    const std::size_t said = shown.find(kSaid);
    ASSERT_NE(before, std::string::npos) << c.options[0] << shown;
    ASSERT_NE(said, std::string::npos) << c.options[0] << shown;
    EXPECT_GT(said, before) << c.options[0] << shown;
    EXPECT_EQ(shown.find("./play memorial --replay='?program=memorial&", said),
              said + std::string(kSaid).size())
        << shown;
    const std::size_t end = shown.find('\n', said);
    EXPECT_EQ(shown.substr(end + 1), "") << c.options[0];
  }
}

// The line as the run said it: the command after "to record this run
// again: ".
std::string AgainCommand(const std::string& said) {
  const std::size_t start = said.find(kSaid);
  if (start == std::string::npos) return "";
  const std::size_t from = start + std::string(kSaid).size();
  return said.substr(from, said.find('\n', from) - from);
}

// Every file under `folder`, by its path from there.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    files.push_back(fs::relative(entry.path(), folder).string());
  return files;
}

// The program started from a folder whose name a shell would read as
// commands or as two words, or that holds an escape character; or by a
// ./play there (a script that runs the program beside it) whose name it
// passes quoted, or a LOADERS_STARTED_AS that is no list of shell words.
// The line, pasted into sh (or bash, which reads the escapes of $'...'),
// records the same run, and nothing else runs. A program argument that
// zsh would expand ("=ls") is quoted in the recording's options.
TEST(AgainLine, PastedIntoAShellRecordsTheRunAndNothingElse) {
  const struct {
    std::string folder;
    std::string startedAs;  // "" for none; PLAY stands for the play script's path
    std::string shell;
  } cases[] = {
      {"x;touch PWNED;#", "", "sh"},
      {"two words", "", "sh"},
      {"it's $(touch PWNED)", "", "sh"},
      {"escape\x1b]0;title\x07", "", "bash"},
      {"x;touch PWNED;#", "PLAY memorial", "sh"},
      {"plain", "./play memorial; touch PWNED", "sh"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const fs::path folder = dir.path() / c.folder;
    fs::create_directory(folder);
    fs::create_symlink(MEMORIAL_PROGRAM, folder / "memorial");
    const fs::path play = folder / "play";
    std::ofstream(play) << "#!/bin/sh\nshift\nexec \"$(dirname \"$0\")/memorial\" \"$@\"\n";
    fs::permissions(play, fs::perms::owner_all);
    std::string startedAs = c.startedAs;
    if (startedAs.rfind("PLAY", 0) == 0) {
      std::string quoted = "'";
      for (const char ch : play.string())
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      startedAs = quoted + "'" + startedAs.substr(4);
    }
    const std::string environment =
        startedAs.empty() ? "" : "LOADERS_STARTED_AS=" + Quote(startedAs) + " ";
    const std::string name = c.folder + (c.startedAs.empty() ? "" : " as " + c.startedAs);
    const testsupport::Result first =
        testsupport::Run(environment + "timeout 120 " + Quote((folder / "memorial").string()) +
                             " --display=none --seed=1 --keys=1 --console=screen "
                             "--record=first.gif -- =ls",
                         dir.path());
    ASSERT_EQ(first.status, 0) << name << ": " << first.err;
    const std::string command = AgainCommand(first.err);
    for (const char ch : command)
      EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << name << ": a control byte in " << command;

    const testsupport::Result pasted =
        testsupport::Run("timeout 120 " + c.shell + " -c " + Quote(command), dir.path());
    EXPECT_EQ(pasted.status, 0) << name << ": " << command << "\n" << pasted.err;
    for (const std::string& file : FilesUnder(dir.path()))
      EXPECT_NE(fs::path(file).filename(), "PWNED") << name << ": " << command;
    ASSERT_TRUE(fs::exists(dir.path() / "again.gif")) << name << ": " << command;
    const std::string comment = capturetest::RecordingComment(dir.path() / "first.gif");
    EXPECT_EQ(capturetest::RecordingComment(dir.path() / "again.gif"), comment) << name;
    EXPECT_NE(comment.find(" '=ls'"), std::string::npos) << comment;
  }
}

}  // namespace
