// Raw terminal input and the terminal's screen mode. What the signal
// handlers call here (LeaveTerminal, ReenterTerminal) is async-signal-safe:
// tcsetattr and write.
#include "host/shared/tty.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace host {

namespace {

// The terminal as it was, and what this run changed of it.
struct termios saved {};
struct termios raw {};
volatile std::sig_atomic_t rawFd = -1;
volatile std::sig_atomic_t screenEntered = 0;

// A display's screen sequences; fixed buffers, for the signal handlers.
std::array<char, 128> enterScreen{};
std::array<char, 128> leaveScreen{};
std::size_t enterLength = 0;
std::size_t leaveLength = 0;

void WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes, length);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes += wrote;
    length -= static_cast<std::size_t>(wrote);
  }
}

}  // namespace

void LeaveTerminal() {
  const int saved_errno = errno;
  if (screenEntered != 0) WriteAll(leaveScreen.data(), leaveLength);
  if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &saved);
  errno = saved_errno;
}

void ReenterTerminal() {
  const int saved_errno = errno;
  if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &raw);
  if (screenEntered != 0) WriteAll(enterScreen.data(), enterLength);
  errno = saved_errno;
}

bool EnterRawMode(int fd) {
  if (rawFd >= 0) return true;
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) return false;
  raw = saved;
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN));
  raw.c_cc[VMIN] = 0;  // a read returns at once, with what has arrived
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  rawFd = fd;
  static const bool registered = std::atexit(RestoreTerminal) == 0;
  (void)registered;
  return true;
}

void EnterScreen(std::string_view enter, std::string_view leave) {
  enterLength = std::min(enter.size(), enterScreen.size());
  std::copy_n(enter.begin(), enterLength, enterScreen.begin());
  leaveLength = std::min(leave.size(), leaveScreen.size());
  std::copy_n(leave.begin(), leaveLength, leaveScreen.begin());
  WriteAll(enterScreen.data(), enterLength);
  screenEntered = 1;
}

void RestoreTerminal() {
  LeaveTerminal();
  screenEntered = 0;
  rawFd = -1;
}

int ReadAvailable(char* buffer, int size) {
  if (rawFd < 0) return 0;
  const ssize_t got = read(rawFd, buffer, static_cast<std::size_t>(size));
  return got > 0 ? static_cast<int>(got) : 0;
}

}  // namespace host
