// The run's signals. Everything a handler calls is async-signal-safe:
// tcsetattr and write (through LeaveTerminal and ReenterTerminal),
// sigaction, raise.
#include "host/shared/signals.h"

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <cstdio>

#include "host/shared/tty.h"
#include "platform/clock.h"

namespace host {

namespace {

volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t redraw = 0;
volatile std::sig_atomic_t continued = 0;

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

// Raises `signal` with its default action, unblocked: the process stops
// or ends by it as though nothing had caught it.
void RaiseByDefault(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
}

void OnEnd(int signal) {
  if (endSignal != 0) {
    // A second one: the person means it, end now.
    LeaveTerminal();
    RaiseByDefault(signal);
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
  // Stopped here until continued (SIGCONT takes the terminal again), unless
  // the system drops the stop: a process group that no shell controls is
  // never stopped, and then the terminal is taken again here.
  continued = 0;
  RaiseByDefault(SIGTSTP);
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
  RaiseByDefault(signal);
}

bool TakeRedraw() {
  if (redraw == 0) return false;
  redraw = 0;
  return true;
}

}  // namespace host
