// A private X server (Xvfb) for the window's tests and its CPU
// measurement: start the server on a free display, read the screen, find
// and close windows. Child processes come from tests/support/process.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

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

}  // namespace testsupport
