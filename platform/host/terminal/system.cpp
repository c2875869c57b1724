/*
 * Ties terminal output to the signals that end the run or report a resize. The handlers only set
 * flags, which PendingEndSignal and TakeResize read later, and WriteOut checks the end flag when a
 * signal interrupts a frame. TakeSignals and ReleaseSignals work as a pair around this, saving and
 * restoring the earlier handlers.
 */
#include "platform/host/terminal/system.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace host {

namespace {

volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t resized = 0;
bool outputFailed = false;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousEnd[3];
struct sigaction previousResize;
bool taken = false;

void OnEnd(int signal) { endSignal = signal; }
void OnResize(int) { resized = 1; }

void Catch(int signal, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, previous);
}

}  // namespace

TerminalSize QueryTerminalSize(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

void WriteOut(std::string_view bytes, bool frame) {
  while (!bytes.empty() && !outputFailed) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    } else if (wrote < 0 && errno == EINTR) {
      // Output that is not a frame carries on from where it stopped.
      if (frame && endSignal != 0) return;
    } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd ready {
        STDOUT_FILENO, POLLOUT, 0
      };
      poll(&ready, 1, 100);
    } else {
      outputFailed = true;
    }
  }
}

void TakeSignals() {
  // A second pass would save our own handlers as the previous ones, and the real ones would be
  // lost.
  if (taken) return;
  taken = true;
  // Cleared before the handlers go in, so that a signal arriving right afterwards is kept.
  endSignal = 0;
  resized = 0;
  // No SA_RESTART: a write blocked on a stalled terminal returns, so that
  // the run can end.
  for (int i = 0; i < 3; ++i) Catch(kEndSignals[i], OnEnd, 0, &previousEnd[i]);
  Catch(SIGWINCH, OnResize, SA_RESTART, &previousResize);
}

void ReleaseSignals() {
  if (!taken) return;
  taken = false;
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &previousEnd[i], nullptr);
  sigaction(SIGWINCH, &previousResize, nullptr);
}

int PendingEndSignal() { return endSignal; }

bool TakeResize() {
  if (resized == 0) return false;
  // Several resizes between two calls count as one.
  resized = 0;
  return true;
}

}  // namespace host
