// What the tests and benchmarks share for running programs as a person
// would: a command line run to its end with its output kept, or a child
// process started, signalled, timed and reaped, with or without a terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// Wall-clock seconds since `start`.
double SecondsSince(std::chrono::steady_clock::time_point start);

// The whole contents of a file ("" when it cannot be read).
std::string ReadFile(const fs::path& path);

// A folder of its own under the temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// `text` as one shell word.
std::string Quote(const std::string& text);

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// How long a command run by Run may take: well past the slowest run of
// the suite under the sanitizers, and below ctest's limit on a test.
constexpr double kRunSeconds = 30;

// Runs the shell command line `command` in `folder` (here when empty) with
// standard input from /dev/null; its standard output and error are kept,
// unless the command redirects them itself. A command still running after
// `seconds` is killed with every process it started: its status is then
// -1 and its standard error ends with a line that says so (also written to
// this process's standard error).
Result Run(const std::string& command, const fs::path& folder = {}, double seconds = kRunSeconds);

// True when `name` is an executable file in a folder of PATH.
bool HaveProgram(const std::string& name);

// This process's environment with `extra` entries ("NAME=value") replacing
// those of the same name. A Wayland server of the host is hidden, so that
// a child opens its window on a private X server, and the session bus is
// turned off (SDL would have D-Bus start one, which outlives the test).
std::vector<std::string> ChildEnvironment(std::vector<std::string> extra);

// Forks and runs `argv` (argv[0] looked up in PATH) with `environment`; in
// the child `prepare` runs first. -1 when the fork failed.
pid_t Launch(std::vector<std::string> argv, std::vector<std::string> environment,
             const std::function<void()>& prepare);

// A child process: `environment` entries are added to this process's
// environment; standard input is /dev/null, standard output and error go
// to the named files (or /dev/null when empty), and the child runs in
// `folder` (or here).
struct Command {
  std::vector<std::string> argv;
  std::vector<std::string> environment;
  std::string folder;
  std::string output;
  std::string errors;
};

// Starts the command; -1 when it could not be started.
pid_t Spawn(const Command& command);

// Starts the command on a terminal of its own (a pseudo-terminal of
// `columns` x `rows` as its standard input, output and error; `output` and
// `errors` are not used); `terminal` is the terminal's other side, to read
// what the child writes and to type. -1 when it could not be started.
pid_t SpawnInTerminal(const Command& command, int columns, int rows, int& terminal);

struct Ended {
  int status = -1;        // exit status, or 128 + signal
  double cpuSeconds = 0;  // user + system time of the child
  double wallSeconds = 0;
};

// Waits at most `seconds` for the child; on time out kills it and returns
// nullopt.
std::optional<Ended> Wait(pid_t child, double seconds);

// Runs a command to its end (at most `seconds`) and returns its standard
// output; nullopt when it failed or took too long.
std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment, double seconds);

}  // namespace testsupport
