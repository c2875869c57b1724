// The start-up: host options, the outputs, the display, the run, and the
// end of the run, each a step of its own.
#include "host/startup.h"

#include <fcntl.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "host/capture/formats.h"
#include "host/capture/output.h"
#include "host/capture/record.h"
#include "host/capture/snapshot.h"
#include "host/displays.h"
#include "host/escaped.h"
#include "host/run/address.h"
#include "host/run/replay.h"
#include "host/run/values.h"
#include "host/shared/signals.h"
#include "host/shared/textdump.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/rewind.h"
#include "platform/session.h"

namespace host {

namespace {

constexpr int kUsageError = 2;
constexpr int kTimedOut = 124;

// A standard descriptor that was closed (">&-") is held by /dev/null,
// opened for reading only: writes to it still fail, as they should, and
// no file the run opens can take its number and receive what was meant
// for standard output.
void FillClosedStandardDescriptors() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != descriptor) {
      dup2(held, descriptor);
      close(held);
    }
  }
}

// Writes `text` to standard output; false, with one line said, when it
// cannot be written.
bool WriteStandardOutput(const std::string& text, const char* program) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(errno));
  return false;
}

// What every display takes besides the program's keys, for --help.
constexpr const char* kKeys =
    "Keys: a keystroke moves a program on; Ctrl-C ends the run. In a window,\n"
    "Alt+Enter toggles fullscreen, F12 saves a picture of the screen; closing the\n"
    "window ends the run. In a terminal, Ctrl-Z suspends the run. In both, Pause or\n"
    "Ctrl+S (for terminals, which seldom send Pause) stops the machine until the next\n"
    "key, Ctrl+F11 and Ctrl+F12 make it slower and faster, Ctrl+Left and Ctrl+Right\n"
    "show the run 5 s earlier and later, Ctrl+Home from its start (not while\n"
    "recording). A seek rewinds the same run: its keys and speed changes after that\n"
    "instant come again, until the first key typed or speed change made there\n"
    "replaces them (a new run, said once). None of these reaches the program; the\n"
    "window's title or the terminal's last row says what they did. Once the program\n"
    "has ended in a window, Ctrl+Left and Ctrl+Home still seek.\n"
    "\n"
    "Environment: LOADERS_PICTURE_DIR is the folder for F12's pictures (default: the\n"
    "current folder when it can be written, else XDG_PICTURES_DIR or ~/Pictures);\n"
    "LOADERS_TERMINAL_GRAPHICS=sixel or kitty draws mode 13h in a\n"
    "terminal as pixels, for terminals that understand those protocols.\n";

// Parses the host options; the status to end with at once when there is
// nothing to run (--help, --version, a bad option).
std::optional<int> Parse(const std::vector<std::string>& args, const ProgramInfo& info,
                         HostOptions& options) {
  if (std::optional<std::string> error = ParseHostOptions(args, options)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error->c_str());
    return kUsageError;
  }
  std::string text;
  if (options.help) {
    text = std::string(info.name) + ": " + info.summary + "\n\nusage: " + info.name +
           " [host options] [--] [program arguments]\n" + info.usage + "\n" + HostUsage() + "\n" +
           kKeys;
  } else if (options.version) {
    text = std::string(info.name) + " " + PROJECT_VERSION + "\n";
  } else {
    return std::nullopt;
  }
  return WriteStandardOutput(text, info.name) ? 0 : kWriteFailedStatus;
}

// A write that failed makes the run's status 74, unless the program ended
// with an error of its own or the run was stopped from outside.
int StatusWithWrites(int status, bool writesFailed) {
  return writesFailed && (status == 0 || status == kTimedOut) ? kWriteFailedStatus : status;
}

// Why snapshots cannot be written into `dir`, made when missing; "" when
// they can.
std::string SnapshotFolderProblem(const std::string& dir) {
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (failed) return failed.message();
  if (!std::filesystem::is_directory(dir, failed))
    return failed ? failed.message() : "not a folder";
  if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

// What the run writes besides the display: snapshots and a recording.
struct Outputs {
  std::unique_ptr<Output> snapshotter;
  std::unique_ptr<Recording> recorder;

  bool Failed() const {
    return (snapshotter && snapshotter->Failed()) || (recorder && recorder->Failed());
  }
};

// Makes the outputs the options ask for; false, with one line said, when
// one of them cannot be written.
bool PrepareOutputs(const HostOptions& options, const ProgramInfo& info, Outputs& outputs) {
  if (!options.snapshotDir.empty()) {
    const std::string problem = SnapshotFolderProblem(options.snapshotDir);
    if (!problem.empty()) {
      std::fprintf(stderr, "%s: cannot write snapshots into '%s': %s\n", info.name,
                   Escaped(options.snapshotDir).c_str(), problem.c_str());
      return false;
    }
    outputs.snapshotter = MakeSnapshotter(options, info.name);
  }
  if (!options.record.empty()) {
    std::string error;
    outputs.recorder = MakeRecorder(options, info.name, error);
    if (!outputs.recorder) {
      // The line quotes the file name given.
      std::fprintf(stderr, "%s: %s\n", info.name, Escaped(error).c_str());
      return false;
    }
  }
  return true;
}

// DOS standard output goes to the screen when asked, when the host's
// standard output is a terminal, when the run is recorded, and while the
// display shows the screen; otherwise (and when asked) to the host's
// standard output, as DOS redirection would.
void RouteConsole(const HostOptions& options) {
  const bool automatic = options.run.console == pc::Console::kAuto;
  const bool screen = options.run.console == pc::Console::kScreen ||
                      (automatic && (isatty(STDOUT_FILENO) || !options.record.empty()));
  pc::consoleRouting.dosStdout = screen ? nullptr : stdout;
  pc::consoleRouting.screenWhileShown = automatic;
}

// How the run ended: its exit status, whether the program ended it by
// itself (rather than a time-out, a signal or the person), the line to
// say about it, if any, how long the display then held its last screen
// (host ns), and whether any of it was shown.
struct Outcome {
  int status = 0;
  bool byProgram = true;
  std::string message;
  std::int64_t lastScreenShown = 0;
  bool shown = true;
};

// The line for a run that timed out, or that reached the end of the clock.
std::string TimedOutLine(const HostOptions& options) {
  if (!options.run.timeout) {
    return "stopped after " + SecondsText(pc::kLongestRun) +
           " s of emulated time, the longest run the clock holds";
  }
  return "stopped after " + options.timeoutText + " s of emulated time";
}

// A run that ended before --start-at: status 2, and a line that says so.
Outcome EndedBeforeTheStart(const HostOptions& options, const char* program) {
  const std::int64_t tenths = pc::machine.time / 100'000'000;
  return {kUsageError, false,
          std::string(program) + ": the run ended at " + std::to_string(tenths / 10) + "." +
              std::to_string(tenths % 10) + " s, before --start-at=" +
              SecondsText(options.run.start.value_or(0)) + ": nothing was shown or recorded",
          0, false};
}

// How the program's run ended, as the start-up tells it.
Outcome OutcomeOf(const pc::ProgramEnd& end, const HostOptions& options) {
  switch (end.how) {
    case pc::ProgramEnd::How::kReturned:
      break;
    case pc::ProgramEnd::How::kHalted:
      return {end.status, true, "", 0};
    case pc::ProgramEnd::How::kRunError:
      return {end.status, true, pc::RunErrorReport(end.error), 0};
    case pc::ProgramEnd::How::kEnded:
      return {end.status, false, end.status == kTimedOut ? TimedOutLine(options) : "", 0};
  }
  return {};
}

// The display holds the program's last screen; a seek key that ends the
// hold is typed as during the run (it asks for its seek, or, in a run that
// refuses seeks, leaves the screen held). How long it held, in host ns.
std::int64_t WaitOnLastScreen(pc::Display& display, int status) {
  const auto holding = std::chrono::steady_clock::now();
  while (const std::optional<std::uint16_t> seek = display.KeepLastScreen(pc::machine, status)) {
    pc::KeyTyped(*seek);
    if (pc::SeekAsked()) break;
  }
  return std::chrono::nanoseconds(std::chrono::steady_clock::now() - holding).count();
}

// Runs the program on its own stack, and holds its last screen when it
// ends by itself; a seek, during the run or the hold, goes back to the
// run's saved point before the instant asked for (platform/rewind.h),
// unseen from there to the instant, and shows it from there.
Outcome Run(const ProgramInfo& info, Entry entry, const HostOptions& options) {
  const std::uint32_t seeksBefore = pc::clock.seeks;
  pc::StartClock();
  pc::BeginRun(entry);
  for (;;) {
    Outcome outcome = OutcomeOf(pc::PlayRun(), options);
    // A run that ends before --start-at has nothing to show or record; a
    // seek past the end, or a start in the run's last refresh, shows the
    // end.
    if (pc::clock.seeks == seeksBefore && options.run.start &&
        pc::machine.time < *options.run.start && PendingEndSignal() == 0)
      return EndedBeforeTheStart(options, info.name);
    pc::ShowFromNow();
    if (!outcome.byProgram) return outcome;
    outcome.lastScreenShown = WaitOnLastScreen(*pc::session.display, outcome.status);
    if (!pc::SeekAsked()) return outcome;
  }
}

// The end of the run: the observers and the display finish, the run's
// lines are said where the person sees them (the terminal is back on its
// normal screen by then), a run that ends in text mode leaves its page on
// the host's standard output, and the line that records the run again
// comes last, below the page, where a terminal keeps it in view. False
// when that page could not be written.
bool Finish(pc::Display& display, const Outcome& outcome, const char* program, Recording* recorder,
            const ReplayWatch* replayWatch) {
  if (recorder != nullptr) recorder->LastScreenShownFor(outcome.lastScreenShown);
  for (pc::Observer* observer : pc::session.observers) observer->Exit(pc::machine);
  display.Finish(pc::machine);
  pc::CloseFiles();
  std::fflush(stdout);
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  if (replayWatch != nullptr) replayWatch->Say(program);
  const bool pageWritten =
      !outcome.shown || pc::machine.mode != pc::kTextMode || display.ShowsFinalText() ||
      pc::consoleRouting.wentToHost ||
      WriteStandardOutput(TextScreenLines(pc::machine, isatty(STDOUT_FILENO) != 0), program);
  std::fflush(stdout);
  if (recorder != nullptr) recorder->SayAgain();
  return pageWritten;
}

// The run --replay names: an address, or a recording whose metadata
// carries one (a name that is a file is a recording, a '?' in it or not);
// nullopt with `why`.
std::optional<pc::Run> ReplayedRun(const std::string& given, std::string& why) {
  std::error_code failed;
  const bool file = std::filesystem::exists(std::filesystem::symlink_status(given, failed));
  std::string problem;
  std::optional<std::string> address = given;
  if (file || given.find('?') == std::string::npos) address = RecordedAddress(given, problem);
  std::optional<pc::Run> run = address ? ReadRunAddress(*address, problem) : std::nullopt;
  if (!run) why = address == given ? problem : "cannot replay '" + Escaped(given) + "': " + problem;
  return run;
}

// The options play `replayed`: its seed, speed, keys, speed changes,
// command tail and console, and its time-out and start where it has them
// (else those the options give).
void Play(pc::Run replayed, HostOptions& options) {
  if (replayed.timeout) {
    options.timeoutText = SecondsText(*replayed.timeout);
  } else {
    replayed.timeout = options.run.timeout;
  }
  if (!replayed.start) replayed.start = options.run.start;
  options.run = std::move(replayed);
}

// The run --replay names, played by the options; its watch, or nullptr
// with one line said when it names none or a run of another program.
std::unique_ptr<ReplayWatch> TakeReplayedRun(HostOptions& options, const char* program) {
  std::string why;
  std::optional<pc::Run> run = ReplayedRun(options.replay, why);
  if (run && run->program != program)
    why = "--replay names a run of " + Escaped(run->program) + ", not of " + program;
  if (!why.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    return nullptr;
  }
  auto watch = std::make_unique<ReplayWatch>(*run);
  Play(std::move(*run), options);
  return watch;
}

// The folder of the files installed beside the programs, found from the
// executable's own place (LOADERS_INSTALLED_FILES is relative to its
// folder): DOS reads a file there when its own folder lacks it. A program
// of the build tree finds the files built there, at the same place.
std::string InstalledFilesFolder() {
  std::error_code failed;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return "";
  return (executable.parent_path() / LOADERS_INSTALLED_FILES).lexically_normal().string();
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const ProgramInfo& info, Entry entry,
               const std::vector<pc::Observer*>& observers) {
  FillClosedStandardDescriptors();
  HostOptions options;
  if (const std::optional<int> status = Parse(args, info, options)) return *status;
  if (std::string why; !ChosenDisplayPossible(options, why)) {
    std::fprintf(stderr, "%s: %s\n", info.name, why.c_str());
    return kUsageError;
  }
  options.run.program = info.name;
  std::unique_ptr<ReplayWatch> replayWatch;
  if (!options.replay.empty()) {
    replayWatch = TakeReplayedRun(options, info.name);
    if (!replayWatch) return kUsageError;
  }
  // Chosen here rather than when the program seeds its generator, so that
  // a recording can tell it.
  if (!options.run.seed) options.run.seed = pc::TimeOfDaySeed();
  pc::ResetRun(options.run, options.dosDir, InstalledFilesFolder());
  if (info.reset != nullptr) info.reset();
  RouteConsole(options);
  // Caught before the outputs make their files (a video's libraries take
  // tens of milliseconds to load): a signal meanwhile ends the run before
  // it starts, and the outputs take their files with them.
  CatchSignals();
  Outputs outputs;
  if (!PrepareOutputs(options, info, outputs) || PendingEndSignal() != 0) {
    ReleaseSignals();
    return PendingEndSignal() != 0 ? 128 + PendingEndSignal() : kUsageError;
  }
  std::unique_ptr<pc::Display> display = ChooseDisplay(options, info.name);
  pc::session.display = display.get();
  for (pc::Observer* observer : {static_cast<pc::Observer*>(outputs.snapshotter.get()),
                                 static_cast<pc::Observer*>(outputs.recorder.get()),
                                 static_cast<pc::Observer*>(replayWatch.get())}) {
    if (observer != nullptr) pc::session.observers.push_back(observer);
  }
  pc::session.observers.insert(pc::session.observers.end(), observers.begin(), observers.end());
  // The page plays every run as a replay: it too names the run with them.
  pc::session.checksumsAtKeys = outputs.recorder || replayWatch;
  // A recording shows one run of the PC, its time going forward, and
  // carries the address that makes it again: a seek would break both.
  if (outputs.recorder) pc::session.seekRefusal = "no seeking while recording";
  const Outcome outcome = Run(info, entry, options);
  if (outputs.recorder && !outcome.byProgram) outputs.recorder->CutShort();
  const bool pageWritten =
      Finish(*display, outcome, info.name, outputs.recorder.get(), replayWatch.get());
  ReleaseSignals();
  pc::session = pc::Session{};
  return StatusWithWrites(outcome.status, outputs.Failed() || !pageWritten);
}

int RunProgram(int argc, char** argv, const ProgramInfo& info, Entry entry) {
  const int status = RunProgram(std::vector<std::string>(argv + 1, argv + argc), info, entry);
#ifdef __EMSCRIPTEN__
  // Once ASYNCIFY has unwound main, its return value reaches nobody; the
  // exit hands the status to the page, even though the switches between
  // the program's fiber and the host have left the runtime kept alive.
  emscripten_force_exit(status);
#else
  EndByPendingSignal();
#endif
  return status;
}

}  // namespace host
