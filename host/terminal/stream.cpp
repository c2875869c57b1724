/*
 * Asks the terminal for its size, and pushes bytes to standard output until all are written, a
 * frame is given up or the output fails.
 */
#include "host/terminal/stream.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "host/shared/signals.h"

namespace host {

namespace {

// Shared by all calls and never reset.
bool outputFailed = false;

}  // namespace

TerminalSize QueryTerminalSize(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

void WriteToTerminal(std::string_view bytes, bool frame) {
  while (!bytes.empty() && !outputFailed) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    } else if (wrote < 0 && errno == EINTR) {
      if (frame && PendingEndSignal() != 0) return;
    } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd ready {
        STDOUT_FILENO, POLLOUT, 0
      };
      // The output would block: wait up to 100 ms for room, then try again whatever poll said.
      poll(&ready, 1, 100);
    } else {
      outputFailed = true;
    }
  }
}

}  // namespace host
