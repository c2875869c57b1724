// Running programs under a private X server (Xvfb) for the window's tests
// and its CPU measurement: start the server on a free display, run child
// processes with their environment, time and reap them, read the screen.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xtest {

// True when `name` is an executable file in a folder of PATH.
bool HaveProgram(const std::string& name);

// A child process: argv[0] is looked up in PATH; `environment` entries
// ("NAME=value") are added to this process's environment; standard input
// is /dev/null, standard output and error go to the named files (or
// /dev/null when empty), and the child runs in `folder` (or here).
struct Command {
  std::vector<std::string> argv;
  std::vector<std::string> environment;
  std::string folder;
  std::string output;
  std::string errors;
};

// Starts the command; -1 when it could not be started.
pid_t Spawn(const Command& command);

struct Ended {
  int status = -1;        // exit status, or 128 + signal
  double cpuSeconds = 0;  // user + system time of the child
  double wallSeconds = 0;
};

// Waits at most `seconds` for the child; on time out kills it and returns
// nullopt.
std::optional<Ended> Wait(pid_t child, double seconds);

// Runs a command to its end (at most `seconds`) and returns its standard
// output; nullopt when it failed or took too long.
std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment, double seconds);

// A private Xvfb server, ended with the object.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();

  // Starts Xvfb with one screen of `width` x `height` at 24 bits, on a
  // display number it picks itself; false with `why` on failure.
  bool Start(int width, int height, std::string& why);

  // ":N", and "DISPLAY=:N" for a child's environment.
  const std::string& Name() const { return display_; }
  std::string Environment() const { return "DISPLAY=" + display_; }
  // The server's own processor time so far, in seconds.
  double CpuSeconds() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A picture read back from the screen, 0xRRGGBB pixels.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// The window `window` (an X window id, or "root") as it is on the screen.
std::optional<Screenshot> TakeScreenshot(const XServer& server, const std::string& window);

// The pixels within `tolerance` of `colour` in every component.
int CountColour(const Screenshot& shot, std::uint32_t colour, int tolerance);

// The id of the first visible window whose name matches `pattern` (a
// regular expression), waiting at most `seconds` for it to appear.
std::optional<std::string> FindWindow(const XServer& server, const std::string& pattern,
                                      double seconds);

// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
bool AskToClose(const XServer& server, const std::string& window);

}  // namespace xtest
