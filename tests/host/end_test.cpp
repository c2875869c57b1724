// A run ended by a signal ends the same way under every display, with or
// without a terminal: at the next refresh, the recording finished and
// readable, the exit snapshot written, the terminal given back, and the
// status 128 + the signal's number.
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

#include "platform/host/capture/snapshot.h"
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
  int signal;
};

std::string NameOf(const testing::TestParamInfo<EndCase>& info) {
  return std::string(info.param.display) + (info.param.terminal ? "InATerminal" : "") + "Sig" +
         sigabbrev_np(info.param.signal);
}
void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.display << (c.terminal ? " in a terminal" : "") << " SIG" << sigabbrev_np(c.signal);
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
  testsupport::Command command;
  command.argv = {MEMORIAL_PROGRAM, std::string("--display=") + c.display, "--seed=1",
                  "--record=run.gif", "--snapshot-dir=snaps"};
  command.environment = environment_;
  command.folder = dir_.path().string();
  int terminal = -1;
  const pid_t child = c.terminal ? testsupport::SpawnInTerminal(command, 400, 120, terminal)
                                 : testsupport::Spawn(command);
  ASSERT_GT(child, 0);
  // Under way once the scene has switched to mode 13h, and a little after.
  const fs::path started = dir_.path() / "snaps" / "mode-1.state";
  ReadTerminal(terminal, 30, [&] { return fs::exists(started); });
  ASSERT_TRUE(fs::exists(started));
  ReadTerminal(terminal, 0.5, [] { return false; });
  ASSERT_EQ(kill(child, c.signal), 0);

  int status = 0;
  ReadTerminal(terminal, 30, [&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the run did not end";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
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

std::vector<EndCase> Cases() {
  std::vector<EndCase> cases;
  const struct {
    const char* display;
    bool terminal;
  } runs[] = {
      {"none", false}, {"none", true}, {"terminal", true}, {"window", false}, {"window", true}};
  for (const auto& run : runs) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
      cases.push_back({run.display, run.terminal, signal});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Displays, EndBySignal, testing::ValuesIn(Cases()), NameOf);

}  // namespace
