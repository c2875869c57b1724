// A run ended by a signal ends the same way under every display, with or
// without a terminal: at the next refresh, the recording finished and
// readable, the exit snapshot written, the terminal given back, and then
// the process ends by that signal, so that a shell sees it (and reports
// 128 + the signal's number).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/capture/snapshot.h"
#include "tests/support/process.h"
#ifdef LOADERS_X_SERVER
#include "tests/support/x_server.h"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct EndCase {
  const char* display;  // --display=...
  bool terminal;        // standard input and output a terminal of its own
  int signal;           // 0: none
};

std::string NameOf(const testing::TestParamInfo<EndCase>& info) {
  const int signal = info.param.signal;
  return std::string(info.param.display) + (info.param.terminal ? "InATerminal" : "") +
         (signal != 0 ? std::string("Sig") + sigabbrev_np(signal) : "");
}
void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.display << (c.terminal ? " in a terminal" : "");
  if (c.signal != 0) *out << " SIG" << sigabbrev_np(c.signal);
}

// True when the file is a GIF that a decoder reads to its trailer.
bool ReadableGif(const fs::path& path) {
  const std::string bytes = testsupport::ReadFile(path);
  if (bytes.size() < 14 || bytes.back() != ';') return false;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return false;
  const bool whole = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  DGifCloseFile(gif, &error);
  return whole;
}

class EndBySignal : public testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().display) != "window") return;
#ifdef LOADERS_X_SERVER
    if (!testsupport::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    std::string why;
    ASSERT_TRUE(server_.Start(1024, 768, why)) << why;
    environment_.push_back(server_.Environment());
#else
    GTEST_SKIP() << "built without X";
#endif
  }

  // Starts `argv` under the case's display, on a terminal of its own when
  // the case has one (`terminal` its other side) and standard error into
  // errors.txt otherwise.
  pid_t Start(std::vector<std::string> argv, int& terminal) {
    testsupport::Command command;
    command.argv = std::move(argv);
    command.argv.insert(command.argv.begin() + 1, std::string("--display=") + GetParam().display);
    command.environment = environment_;
    command.folder = dir_.path().string();
    command.errors = (dir_.path() / "errors.txt").string();
    terminal = -1;
    return GetParam().terminal ? testsupport::SpawnInTerminal(command, 400, 120, terminal)
                               : testsupport::Spawn(command);
  }

  // Waits up to `seconds` for the child, reading its terminal; false (the
  // child killed) when it did not end.
  bool Reap(pid_t child, int terminal, double seconds, int& status) {
    bool ended = false;
    ReadTerminal(terminal, seconds, [&] {
      ended = waitpid(child, &status, WNOHANG) == child;
      return ended;
    });
    if (ended) return true;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }

  // Reads what the child writes to its terminal until `until` holds or
  // `seconds` pass.
  template <typename Until>
  void ReadTerminal(int terminal, double seconds, Until until) {
    const auto start = Clock::now();
    while (!until() && std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
      pollfd ready{terminal, POLLIN, 0};
      if (terminal < 0 || poll(&ready, 1, 10) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      char buffer[65536];
      const ssize_t count = read(terminal, buffer, sizeof buffer);
      if (count > 0) shown_.append(buffer, static_cast<std::size_t>(count));
    }
  }

  testsupport::TempDir dir_;
  std::vector<std::string> environment_;
  std::string shown_;  // what the child wrote to its terminal
#ifdef LOADERS_X_SERVER
  testsupport::XServer server_;
#endif
};

TEST_P(EndBySignal, RecordingSnapshotTerminalAndStatus) {
  const EndCase& c = GetParam();
  int terminal = -1;
  const pid_t child =
      Start({MEMORIAL_PROGRAM, "--seed=1", "--record=run.gif", "--snapshot-dir=snaps"}, terminal);
  ASSERT_GT(child, 0);
  // Under way once the scene has switched to mode 13h, and a little after.
  const fs::path started = dir_.path() / "snaps" / "mode-1.state";
  ReadTerminal(terminal, 30, [&] { return fs::exists(started); });
  ASSERT_TRUE(fs::exists(started));
  ReadTerminal(terminal, 0.5, [] { return false; });
  ASSERT_EQ(kill(child, c.signal), 0);

  int status = 0;
  ASSERT_TRUE(Reap(child, terminal, 30, status)) << "the run did not end";
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.signal) << sigabbrev_np(WTERMSIG(status));
  EXPECT_FALSE(WCOREDUMP(status));
  EXPECT_TRUE(ReadableGif(dir_.path() / "run.gif"));
  EXPECT_TRUE(host::ReadSnapshotFile((dir_.path() / "snaps" / "exit.state").string()));
  if (!c.terminal) return;
  ReadTerminal(terminal, 0.2, [] { return false; });  // what was left on its way
  // The terminal as it was: line editing and echo back on, and the
  // terminal display's screen left after it was entered.
  termios modes{};
  ASSERT_EQ(tcgetattr(terminal, &modes), 0);
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
  const std::size_t entered = shown_.rfind("\x1b[?1049h");
  if (entered != std::string::npos) {
    EXPECT_NE(shown_.find("\x1b[?1049l", entered), std::string::npos);
    EXPECT_NE(shown_.find("\x1b[?25h", entered), std::string::npos);
  }
  close(terminal);
}

// Left waiting for a key at the end of the clock, a run ends there as a
// timed-out one does: the time-out's status and one line saying so.
using EndOfClock = EndBySignal;

TEST_P(EndOfClock, OneLineAndStatus124) {
  int terminal = -1;
  const pid_t child = Start({PROBE_PROGRAM, "longest"}, terminal);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_TRUE(Reap(child, terminal, 30, status)) << "the run did not end";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 124);
  const std::string line =
      "stopped after 9159257.208341608 s of emulated time, the longest run the clock holds";
  if (GetParam().terminal) {
    ReadTerminal(terminal, 0.2, [] { return false; });
    EXPECT_NE(shown_.find(line + "\r\n"), std::string::npos) << shown_;
    close(terminal);
  } else {
    EXPECT_EQ(testsupport::ReadFile(dir_.path() / "errors.txt"), line + "\n");
  }
}

// Every display, headless and in a window with and without a terminal.
std::vector<EndCase> Runs(int signal) {
  return {{"none", false, signal},
          {"none", true, signal},
          {"terminal", true, signal},
          {"window", false, signal},
          {"window", true, signal}};
}

std::vector<EndCase> SignalCases() {
  std::vector<EndCase> cases;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
    for (const EndCase& run : Runs(signal)) cases.push_back(run);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Displays, EndBySignal, testing::ValuesIn(SignalCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Displays, EndOfClock, testing::ValuesIn(Runs(0)), NameOf);

}  // namespace
