// Raw terminal input: no echo, no line editing, reads that never wait.
// Output processing stays on, so that "\n" still starts a new line.
#include "platform/host/tty.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace host {

namespace {

struct termios saved {};
int rawFd = -1;

}  // namespace

bool EnterRawMode(int fd) {
  if (rawFd >= 0) return true;
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) return false;
  struct termios raw = saved;
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 0;  // a read returns at once, with what has arrived
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  rawFd = fd;
  static const bool registered = std::atexit(RestoreTerminal) == 0;
  (void)registered;
  return true;
}

// Async-signal-safe: tcsetattr is, and nothing else is called.
void RestoreTerminal() {
  if (rawFd < 0) return;
  tcsetattr(rawFd, TCSANOW, &saved);
  rawFd = -1;
}

int ReadAvailable(char* buffer, int size) {
  if (rawFd < 0) return 0;
  const ssize_t got = read(rawFd, buffer, static_cast<std::size_t>(size));
  return got > 0 ? static_cast<int>(got) : 0;
}

}  // namespace host
