// A private X server for the window's tests.
#include "tests/support/x_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process.h"

namespace testsupport {
XServer::~XServer() {
  // Nothing to end when no server was started or the fork failed. The check matters: kill with -1
  // would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!Wait(pid_, 5)) kill(pid_, SIGKILL);
}

// Launches Xvfb with the pipe's write end and waits up to 20 seconds for a whole line on it; a
// line of "7" makes display_ ":7". pid_ is set before the wait, so the destructor also ends a
// server that never answered.
bool XServer::Start(int width, int height, std::string& why) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    why = "no pipe";
    return false;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -displayfd: the server takes the first free display number and writes
  // it to the pipe once it accepts clients.
  pid_ = Launch({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", screen,
                 "-nolisten", "tcp", "-noreset"},
                ChildEnvironment({}), [&] {
                  // Only the read end is closed here: the server needs the write end under the
                  // number given to -displayfd.
                  close(pipeEnds[0]);
                  const int quiet = open("/dev/null", O_WRONLY);
                  dup2(quiet, STDOUT_FILENO);
                  dup2(quiet, STDERR_FILENO);
                });
  // With the parent's copy closed, read returns 0 once a failing server has exited, and the loop
  // stops before its limit.
  close(pipeEnds[1]);
  std::string number;
  const auto start = std::chrono::steady_clock::now();
  while (pid_ > 0 && number.find('\n') == std::string::npos && SecondsSince(start) < 20) {
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (read(pipeEnds[0], &c, 1) != 1) break;
    number += c;
  }
  close(pipeEnds[0]);
  if (number.find('\n') == std::string::npos) {
    why = "Xvfb did not start";
    return false;
  }
  number.resize(number.find('\n'));
  display_ = ':';
  display_ += number;
  return true;
}

double XServer::CpuSeconds() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The name stands in parentheses and may itself contain spaces or ')', so the fields are counted
  // from the last ')'.
  const auto name = text.rfind(')');
  if (name == std::string::npos) return 0;
  // After the name: state, then fields 4..13, then utime and stime (14, 15).
  std::istringstream fields(text.substr(name + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::stod(field);
  }
  // The kernel counts in clock ticks: 250 ticks at 100 a second are 2.5 seconds.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<Screenshot> TakeScreenshot(const XServer& server, const std::string& window) {
  const auto ppm =
      Capture({"import", "-window", window, "-depth", "8", "ppm:-"}, {server.Environment()}, 20);
  if (!ppm) return std::nullopt;
  // P6, width, height, maximum 255, one white space, then the pixels.
  std::istringstream header(*ppm);
  std::string magic;
  int maximum = 0;
  Screenshot shot;
  header >> magic >> shot.width >> shot.height >> maximum;
  // tellg stands right after the maximum. For a header of the lines P6, 640 480 and 255 it is 14,
  // so the pixels begin at 15 and the output must hold at least 15 + 921600 bytes.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const auto count = static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
  if (magic != "P6" || maximum != 255 || !header || ppm->size() < start + 3 * count) {
    return std::nullopt;
  }
  shot.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto* rgb = reinterpret_cast<const unsigned char*>(ppm->data() + start + 3 * i);
    shot.pixels[i] = static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  }
  return shot;
}

int CountColour(const Screenshot& shot, std::uint32_t colour, int tolerance) {
  // Compares the component at `shift`: 16 is red, 8 green and 0 blue. With tolerance 8, 0x10
  // matches 0x18 but not 0x19.
  auto near = [tolerance](std::uint32_t a, std::uint32_t b, int shift) {
    return std::abs(static_cast<int>((a >> shift) & 0xFF) -
                    static_cast<int>((b >> shift) & 0xFF)) <= tolerance;
  };
  int count = 0;
  for (const std::uint32_t pixel : shot.pixels) {
    if (near(pixel, colour, 16) && near(pixel, colour, 8) && near(pixel, colour, 0)) ++count;
  }
  return count;
}

std::optional<std::string> FindWindow(const XServer& server, const std::string& pattern,
                                      double seconds) {
  const auto start = std::chrono::steady_clock::now();
  // Searches at least once, even with `seconds` 0. A search that fails or finds nothing is
  // repeated after 100 ms, and the limit is checked only between searches.
  do {
    const auto ids = Capture({"xdotool", "search", "--onlyvisible", "--name", pattern},
                             {server.Environment()}, 10);
    if (ids && !ids->empty()) return ids->substr(0, ids->find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (SecondsSince(start) < seconds);
  return std::nullopt;
}

// `window` must be a decimal id, as FindWindow gives it; stoul throws on a word such as "root".
bool AskToClose(const XServer& server, const std::string& window) {
  Display* display = XOpenDisplay(server.Name().c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window. Success means that it
  // was sent, not that the window has closed.
  const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return sent != 0;
}

}  // namespace testsupport
