// Child processes and a private X server for the window's tests.
#include "tests/host/window/x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Forks programs with a controlled environment, reaps them with their exit status and CPU time,
// and builds window checks on top of that. Launch is the one place that forks; Spawn, Capture and
// XServer::Start each give it a different preparation step for the child's descriptors. Wait does
// the reaping for all of them and kills a child that overstays. The screen helpers run external
// tools through Capture, or talk to Xlib directly, and they need an XServer whose Start has
// succeeded, because its display name selects where they connect.
extern char** environ;

namespace xtest {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// This process's environment with `extra` entries replacing those of the
// same name. A Wayland server of the host is hidden so that the child
// opens its window on the private X server, and the session bus is turned
// off: without one SDL has D-Bus start a bus of its own for the X display
// (which outlives the test, and leaks in a sanitizer build).
std::vector<std::string> ChildEnvironment(std::vector<std::string> extra) {
  extra.insert(extra.begin(), "DBUS_SESSION_BUS_ADDRESS=disabled:");
  std::vector<std::string> result;
  // The comparison includes the '=', so "DISPLAY=:5" replaces DISPLAY but not a longer name that
  // begins the same way. Entries in `extra` must contain '=': without one, npos + 1 is 0 and the
  // empty prefix matches every variable.
  auto named = [](const std::string& entry, const std::string& other) {
    const auto equals = other.find('=');
    return entry.compare(0, equals + 1, other, 0, equals + 1) == 0;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = text.rfind("WAYLAND_DISPLAY=", 0) == 0;
    for (const std::string& other : extra) replaced = replaced || named(text, other);
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the exec. The
// closing null is the end mark that execvpe requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: `fd` becomes `path` (opened for writing) or /dev/null.
void Redirect(int fd, const std::string& path) {
  const int file = path.empty() ? open("/dev/null", O_WRONLY)
                                : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file >= 0) dup2(file, fd);
  // If `fd` was closed beforehand, open may return that very number; closing it then would undo
  // the redirection.
  if (file >= 0 && file != fd) close(file);
}

// Forks and runs `argv` with `environment`; in the child `prepare` runs
// first. -1 when the fork failed.
template <typename Prepare>
pid_t Launch(std::vector<std::string> argv, std::vector<std::string> environment, Prepare prepare) {
  // Both arrays are built before the fork, so the child has no need to allocate them. The program
  // is looked up in this process's PATH, not in one given by `environment`.
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> env = Pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    prepare();
    execvpe(args[0], args.data(), env.data());
    // _exit skips the exit handlers and buffered output copied from the parent. Capture reads 127
    // as a command that could not be run.
    _exit(127);
  }
  return child;
}

// Exit status 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

pid_t Spawn(const Command& command) {
  return Launch(command.argv, ChildEnvironment(command.environment), [&] {
    const int input = open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    Redirect(STDOUT_FILENO, command.output);
    Redirect(STDERR_FILENO, command.errors);
    // The folder changes last, so relative output and error paths are resolved against the
    // parent's folder.
    if (!command.folder.empty() && chdir(command.folder.c_str()) != 0) _exit(127);
  });
}

// Polls every 5 ms with WNOHANG, checking the child before the clock, so even a limit of 0
// collects a child that has already ended. wallSeconds counts from this call, not from the launch.
std::optional<Ended> Wait(pid_t child, double seconds) {
  const auto start = Clock::now();
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) {
      Ended ended;
      ended.status = StatusOf(status);
      ended.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      ended.wallSeconds = SecondsSince(start);
      return ended;
    }
    if (done < 0 || SecondsSince(start) > seconds) {
      kill(child, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends soon and leaves no zombie.
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment, double seconds) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = Launch(argv, ChildEnvironment(environment), [&] {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
  });
  // The parent must drop its write end, or read would never report the end of the output.
  close(pipeEnds[1]);
  std::string output;
  const auto start = Clock::now();
  bool reading = child > 0;
  while (reading && SecondsSince(start) < seconds) {
    pollfd ready{pipeEnds[0], POLLIN, 0};
    // The short poll brings the loop back to its deadline even when the child writes nothing.
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[65536];
    const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
    if (count <= 0) reading = false;
    if (count > 0) output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipeEnds[0]);
  if (child <= 0) return std::nullopt;
  // A child that closed its output ends at once; one still writing took too long.
  const std::optional<Ended> ended = Wait(child, reading ? 0 : 5);
  // Other non-zero statuses still return the output, so callers must check what they got.
  if (!ended || ended->status == 127) return std::nullopt;
  return output;
}

XServer::~XServer() {
  // pid_ is -1 before Start or after a failed fork, and kill with -1 would signal every process
  // this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!Wait(pid_, 5)) kill(pid_, SIGKILL);
}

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
                  close(pipeEnds[0]);
                  const int quiet = open("/dev/null", O_WRONLY);
                  dup2(quiet, STDOUT_FILENO);
                  dup2(quiet, STDERR_FILENO);
                });
  close(pipeEnds[1]);
  std::string number;
  const auto start = Clock::now();
  while (pid_ > 0 && number.find('\n') == std::string::npos && SecondsSince(start) < 20) {
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    // End of file means the server quit early, so there is no point in waiting out the 20 seconds.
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
  // The program name stands in parentheses and may itself hold spaces or ')', so counting starts
  // after the last one.
  const auto name = text.rfind(')');
  if (name == std::string::npos) return 0;
  // After the name: state, then fields 4..13, then utime and stime (14, 15).
  std::istringstream fields(text.substr(name + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::stod(field);
  }
  // With 100 ticks a second, 250 user and 50 system ticks give 3 seconds.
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
  // For "P6\n2 2\n255\n" tellg gives 10, so the pixels start at 11 and 11 + 3 * 4 = 23 bytes are
  // needed. After a failed parse tellg gives -1, and the `!header` test below rejects the picture.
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
  // Each component is compared as a signed int, so the difference cannot wrap. With tolerance 8,
  // 0x182030 matches 0x102030 (difference 8) and 0x192030 does not.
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
  const auto start = Clock::now();
  // Searches at least once, even with `seconds` at 0. A search under way is not cut short by
  // `seconds`, only by its own limit of 10.
  do {
    const auto ids = Capture({"xdotool", "search", "--onlyvisible", "--name", pattern},
                             {server.Environment()}, 10);
    if (ids && !ids->empty()) return ids->substr(0, ids->find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (SecondsSince(start) < seconds);
  return std::nullopt;
}

bool AskToClose(const XServer& server, const std::string& window) {
  Display* display = XOpenDisplay(server.Name().c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  // The id must be a decimal number, as FindWindow returns it; stoul throws on "root".
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  // Closing the connection also flushes the queued event. The result tells only that it was sent,
  // not that the window closed.
  XCloseDisplay(display);
  return sent != 0;
}

}  // namespace xtest
