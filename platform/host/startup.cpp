// The start-up: host options, the outputs, the display, the run, and the
// end of the run, each a step of its own.
#include "platform/host/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/capture/record.h"
#include "platform/host/capture/snapshot.h"
#include "platform/host/displays.h"
#include "platform/host/textdump.h"
#include "platform/host/tty.h"
#include "platform/session.h"

namespace host {

namespace {

constexpr int kUsageError = 2;

// Parses the host options; the status to end with at once when there is
// nothing to run (--help, --version, a bad option).
std::optional<int> Parse(const std::vector<std::string>& args, const ProgramInfo& info,
                         pc::HostOptions& options) {
  if (std::optional<std::string> error = pc::ParseHostOptions(args, options)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error->c_str());
    return kUsageError;
  }
  if (options.help) {
    std::printf("%s: %s\n\n%s", info.name, info.summary, pc::HostUsage(info.name).c_str());
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", info.name, PROJECT_VERSION);
    return 0;
  }
  return std::nullopt;
}

// What the run writes besides the display: snapshots and a recording.
struct Outputs {
  std::unique_ptr<pc::Observer> snapshotter;
  std::unique_ptr<pc::Observer> recorder;
};

// Makes the outputs the options ask for; false, with one line said, when
// one of them cannot be written.
bool PrepareOutputs(const pc::HostOptions& options, const ProgramInfo& info, Outputs& outputs) {
  if (!options.snapshotDir.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(options.snapshotDir, failed);
    if (!std::filesystem::is_directory(options.snapshotDir, failed) ||
        access(options.snapshotDir.c_str(), W_OK) != 0) {
      std::fprintf(stderr, "%s: cannot write snapshots into '%s'\n", info.name,
                   options.snapshotDir.c_str());
      return false;
    }
    outputs.snapshotter = MakeSnapshotter(options);
  }
  if (!options.record.empty()) {
    std::string error;
    outputs.recorder = MakeRecorder(options.record, error);
    if (!outputs.recorder) {
      std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
      return false;
    }
  }
  return true;
}

// The display the options ask for; a display that cannot be had gives way
// to the next choice with one line saying why.
std::unique_ptr<pc::Display> ChooseDisplay(pc::DisplayChoice choice, const char* program) {
  using pc::DisplayChoice;
  std::string why;
  // In the browser the page's canvas is the screen.
  if (choice == DisplayChoice::kAuto) {
    if (auto web = MakeWebDisplay()) return web;
  }
  if (choice == DisplayChoice::kWindow || choice == DisplayChoice::kAuto) {
    if (auto window = MakeWindowDisplay(why)) return window;
    std::fprintf(stderr, "%s: no window (%s)\n", program, why.c_str());
  }
  if (choice == DisplayChoice::kTerminal ||
      (isatty(STDOUT_FILENO) && choice != DisplayChoice::kNone)) {
    if (auto terminal = MakeTerminalDisplay(why)) return terminal;
    std::fprintf(stderr, "%s: no terminal display (%s)\n", program, why.c_str());
  }
  return MakeNoDisplay();
}

// DOS standard output goes to the host's standard output when asked, or
// when that is no terminal, as DOS redirection would; else to the screen.
void RouteConsole(pc::ConsoleChoice choice) {
  const bool toHost = choice == pc::ConsoleChoice::kStdout ||
                      (choice == pc::ConsoleChoice::kAuto && !isatty(STDOUT_FILENO));
  pc::consoleRouting.dosStdout = toHost ? stdout : nullptr;
}

// Runs the entry and gives the exit status.
int Run(Entry entry, const pc::HostOptions& options) {
  try {
    pc::StartClock();
    entry();
    return 0;
  } catch (const pc::ProgramExit& exit) {
    return exit.status;
  } catch (const pc::RunTimeError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", pc::RunErrorReport(error).c_str());
    return error.code;
  } catch (const pc::EndOfRun& end) {
    if (end.status == 124) {
      std::fprintf(stderr, "stopped after %s s of emulated time\n", options.timeoutText.c_str());
    }
    return end.status;
  }
}

// The end of the run: observers and display finish, and a run that ends in
// text mode leaves its page on the host's standard output.
void Finish(pc::Display& display) {
  for (pc::Observer* observer : pc::session.observers) observer->Exit(pc::machine);
  display.Finish(pc::machine);
  pc::CloseFiles();
  if (pc::machine.mode != pc::kTextMode || display.ShowsFinalText() ||
      pc::consoleRouting.wentToHost) {
    return;
  }
  const std::string page = TextScreenLines(pc::machine, isatty(STDOUT_FILENO) != 0);
  std::fwrite(page.data(), 1, page.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const ProgramInfo& info, Entry entry,
               const std::vector<pc::Observer*>& observers) {
  pc::HostOptions options;
  if (const std::optional<int> status = Parse(args, info, options)) return *status;
  Outputs outputs;
  if (!PrepareOutputs(options, info, outputs)) return kUsageError;
  pc::ResetRun(options);
  RouteConsole(options.console);
  CatchSignals();
  std::unique_ptr<pc::Display> display = ChooseDisplay(options.display, info.name);
  pc::session.display = display.get();
  for (pc::Observer* observer : {outputs.snapshotter.get(), outputs.recorder.get()}) {
    if (observer != nullptr) pc::session.observers.push_back(observer);
  }
  pc::session.observers.insert(pc::session.observers.end(), observers.begin(), observers.end());
  const int status = Run(entry, options);
  Finish(*display);
  ReleaseSignals();
  pc::session = pc::Session{};
  return status;
}

int RunProgram(int argc, char** argv, const ProgramInfo& info, Entry entry) {
  const int status = RunProgram(std::vector<std::string>(argv + 1, argv + argc), info, entry);
#ifdef __EMSCRIPTEN__
  // Once ASYNCIFY has unwound main, its return value reaches nobody;
  // exit() hands the status to the page.
  std::exit(status);
#endif
  return status;
}

}  // namespace host
