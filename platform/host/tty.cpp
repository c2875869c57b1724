// Raw terminal input, the terminal's screen mode and the run's signals.
// Everything a signal handler calls here is async-signal-safe: tcsetattr,
// write, sigaction, raise.
#include "platform/host/tty.h"

#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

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

volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t redraw = 0;
volatile std::sig_atomic_t continued = 0;

void WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes, length);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes += wrote;
    length -= static_cast<std::size_t>(wrote);
  }
}

// Gives the terminal back for a while (a stop) or for good.
void LeaveTerminal() {
  const int saved_errno = errno;
  if (screenEntered != 0) WriteAll(leaveScreen.data(), leaveLength);
  if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &saved);
  errno = saved_errno;
}

// Takes it again after a stop.
void ReenterTerminal() {
  const int saved_errno = errno;
  if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &raw);
  if (screenEntered != 0) WriteAll(enterScreen.data(), enterLength);
  errno = saved_errno;
}

// The signals whose default ends the process and that come from outside,
// so that the run can end at the next refresh. SIGPIPE is ignored instead:
// a closed pipe is a failed write, as under DOS.
const std::array kEndSignals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
// Faults raised by the program's own instructions: the terminal is given
// back and the fault goes on to whoever handled it before (the default, or
// a sanitizer's report).
const std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS};

constexpr int kSignalSlots = 65;
std::array<struct sigaction, kSignalSlots> previous{};
std::array<bool, kSignalSlots> caught{};
bool catching = false;

void OnEnd(int signal) {
  if (endSignal != 0) {
    // A second one: the person means it, end now.
    LeaveTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  endSignal = signal;
  pc::RequestEnd(128 + signal);
}

void OnCrash(int signal, siginfo_t* info, void*) {
  LeaveTerminal();
  sigaction(signal, &previous[signal], nullptr);
  // Returning runs a faulting instruction again, now under the previous
  // handler; a signal that was sent (abort, kill) is sent again.
  if (info->si_code <= 0) std::raise(signal);
}

void OnContinue(int) {
  ReenterTerminal();
  redraw = 1;
  continued = 1;
}

void OnStop(int) {
  LeaveTerminal();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Stopped here until continued (SIGCONT takes the terminal again), unless
  // the system drops the stop: a process group that no shell controls is
  // never stopped, and then the terminal is taken again here.
  continued = 0;
  std::raise(SIGTSTP);
  if (continued == 0) OnContinue(SIGCONT);
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

void OnResize(int) { redraw = 1; }

void Catch(int signal, struct sigaction action) {
  sigemptyset(&action.sa_mask);
  if (sigaction(signal, &action, &previous[signal]) == 0) caught[signal] = true;
}

void Catch(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  Catch(signal, action);
}

}  // namespace

void CatchSignals() {
  if (catching) return;
  catching = true;
  endSignal = 0;
  redraw = 0;
  // No SA_RESTART for the ends: a write blocked on a stalled terminal
  // returns, so that the run can end.
  for (int signal : kEndSignals) Catch(signal, OnEnd, 0);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < kSignalSlots; ++signal) {
    Catch(signal, OnEnd, 0);
  }
  for (int signal : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO;
    Catch(signal, action);
  }
  Catch(SIGTSTP, OnStop, SA_RESTART);
  Catch(SIGCONT, OnContinue, SA_RESTART);
  Catch(SIGWINCH, OnResize, SA_RESTART);
  Catch(SIGPIPE, SIG_IGN, 0);
  std::signal(SIGXFSZ, SIG_IGN);
}

void ReleaseSignals() {
  if (!catching) return;
  catching = false;
  for (int signal = 1; signal < kSignalSlots; ++signal) {
    if (caught[signal]) sigaction(signal, &previous[signal], nullptr);
    caught[signal] = false;
  }
}

int PendingEndSignal() { return endSignal; }

void EndByPendingSignal() {
  const int signal = endSignal;
  if (signal == 0) return;
  std::fflush(nullptr);
  // The run finished in order: a core dump (SIGQUIT's default) would hold
  // nothing of use.
  rlimit core{};
  if (getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
  }
  std::signal(signal, SIG_DFL);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, signal);
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  std::raise(signal);
}

bool TakeRedraw() {
  if (redraw == 0) return false;
  redraw = 0;
  return true;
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
