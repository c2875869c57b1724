// The start-up: host options, the display, the run, and the end of the run.
#include "platform/host/startup.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/capture/record.h"
#include "platform/host/capture/snapshot.h"
#include "platform/host/displays.h"
#include "platform/host/textdump.h"
#include "platform/session.h"
#include "platform/vga.h"

namespace pc {

namespace {

// The display the options ask for; a display that cannot be had gives way
// to the next choice with one line saying why.
std::unique_ptr<pc::Display> ChooseDisplay(DisplayChoice choice, const char* program) {
  std::string why;
  // In the browser the page's canvas is the screen.
  if (choice == DisplayChoice::kAuto) {
    if (auto web = host::MakeWebDisplay()) return web;
  }
  if (choice == DisplayChoice::kWindow || choice == DisplayChoice::kAuto) {
    if (auto window = host::MakeWindowDisplay(why)) return window;
    std::fprintf(stderr, "%s: no window (%s)\n", program, why.c_str());
  }
  if (choice == DisplayChoice::kTerminal || (isatty(STDOUT_FILENO) && choice != DisplayChoice::kNone)) {
    if (auto terminal = host::MakeTerminalDisplay(why)) return terminal;
    std::fprintf(stderr, "%s: no terminal display (%s)\n", program, why.c_str());
  }
  return host::MakeNoDisplay();
}

// Runs the entry and gives the exit status.
int RunEntry(Entry entry, const HostOptions& options) {
  try {
    StartClock();
    entry();
    return 0;
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const RunTimeError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", RunErrorReport(error).c_str());
    return error.code;
  } catch (const EndOfRun& end) {
    if (end.status == 124)
      std::fprintf(stderr, "stopped after %s s of emulated time\n", options.timeoutText.c_str());
    return end.status;
  }
}

// The end of the run: observers and display finish, and a run that ends in
// text mode leaves its page on the host's standard output.
void FinishRun(pc::Display& display) {
  for (pc::Observer* observer : session.observers) observer->Exit(machine);
  display.Finish(machine);
  CloseFiles();
  if (machine.mode != kTextMode || display.ShowsFinalText() || consoleRouting.wentToHost) return;
  const std::string page = host::TextScreenLines(machine, isatty(STDOUT_FILENO) != 0);
  std::fwrite(page.data(), 1, page.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const ProgramInfo& info, Entry entry,
               const std::vector<pc::Observer*>& observers) {
  HostOptions options;
  if (std::optional<std::string> error = ParseHostOptions(args, options)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error->c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s: %s\n\n%s", info.name, info.summary, HostUsage(info.name).c_str());
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", info.name, PROJECT_VERSION);
    return 0;
  }
  if (!options.snapshotDir.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(options.snapshotDir, failed);
    if (!std::filesystem::is_directory(options.snapshotDir) || access(options.snapshotDir.c_str(), W_OK) != 0) {
      std::fprintf(stderr, "%s: cannot write snapshots into '%s'\n", info.name, options.snapshotDir.c_str());
      return 2;
    }
  }
  std::unique_ptr<pc::Observer> recorder;
  if (!options.record.empty()) {
    std::string error;
    recorder = host::MakeRecorder(options.record, error);
    if (!recorder) {
      std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, as under DOS
  ResetRun(options);
  std::unique_ptr<pc::Display> display = ChooseDisplay(options.display, info.name);
  std::unique_ptr<pc::Observer> snapshotter = host::MakeSnapshotter(options);
  session.display = display.get();
  if (snapshotter) session.observers.push_back(snapshotter.get());
  if (recorder) session.observers.push_back(recorder.get());
  session.observers.insert(session.observers.end(), observers.begin(), observers.end());
  const int status = RunEntry(entry, options);
  FinishRun(*display);
  session = Session{};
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

}  // namespace pc
