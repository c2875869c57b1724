/*
 * Starts child programs, waits for them and collects what they leave: exit status, processor time
 * and output. Launch does the plain fork and exec beneath Run, Spawn and Capture, each passing a
 * `prepare` step that sets up the child between the two; SpawnInTerminal forks through forkpty
 * instead. A pid from Spawn or SpawnInTerminal must go to Wait, which reaps it, while Run and
 * Capture call Wait themselves. Status 127 stands for a child that could not enter its folder or
 * run its program.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// The result points into `strings`, which must outlive it and stay unchanged. The closing null is
// how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: `fd` becomes `path` (opened for writing) or /dev/null.
void Redirect(int fd, const std::string& path) {
  const int file = path.empty() ? open("/dev/null", O_WRONLY)
                                : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // When `fd` was closed beforehand, open may return that very number; closing it then would undo
  // the redirection.
  if (file >= 0) dup2(file, fd);
  if (file >= 0 && file != fd) close(file);
}

void EnterFolder(const std::string& folder) {
  // _exit, unlike exit, leaves alone the stdio buffers and exit handlers copied from the parent.
  if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
}

// Follows the shell's convention: a child ended by SIGKILL (9) gives 137.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place. If it fails, path_ stays empty and the destructor removes
  // nothing.
  std::string pattern = (fs::temp_directory_path() / "loaders-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the word is closed, \' added and the
  // word reopened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Result Run(const std::string& command, const fs::path& folder, double seconds) {
  const TempDir outputs;
  const fs::path out = outputs.path() / "out";
  const fs::path err = outputs.path() / "err";
  const std::string cd = folder.empty() ? "" : "cd " + Quote(folder.string()) + " && ";
  // The braces make the redirections cover the whole command line, not just its last part;
  // redirections inside it still win. The newline lets the closing brace be recognised however the
  // command ends.
  const std::string line =
      cd + "{ " + command + "\n} </dev/null >" + Quote(out.string()) + " 2>" + Quote(err.string());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  // The shell leads a process group of its own, so that a time-out ends
  // what it started too.
  const pid_t shell = Launch({"/bin/sh", "-c", line}, environment, [] { setpgid(0, 0); });
  if (shell < 0) return {-1, "", "cannot start /bin/sh\n"};
  // Parent and child both set the group, so it exists whichever of them runs first.
  setpgid(shell, shell);
  const std::optional<Ended> ended = Wait(shell, seconds);
  // Wait has killed only the shell; the negative pid reaches the rest of its group.
  if (!ended) kill(-shell, SIGKILL);
  Result result{ended ? ended->status : -1, ReadFile(out), ReadFile(err)};
  if (!ended) {
    char said[64];
    std::snprintf(said, sizeof said, "killed: still running after %g s", seconds);
    result.err += std::string(said) + "\n";
    std::fprintf(stderr, "testsupport: %s: %s\n", command.c_str(), said);
  }
  return result;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<std::string> ChildEnvironment(std::vector<std::string> extra) {
  extra.insert(extra.begin(), "DBUS_SESSION_BUS_ADDRESS=disabled:");
  std::vector<std::string> result;
  auto named = [](const std::string& entry, const std::string& other) {
    const auto equals = other.find('=');
    // Comparing up to and including '=' keeps PATH= from matching PATHS=. Entries in `extra`
    // therefore need their '='.
    return entry.compare(0, equals + 1, other, 0, equals + 1) == 0;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Only the inherited entry is dropped; one given in `extra` is still appended below.
    bool replaced = text.rfind("WAYLAND_DISPLAY=", 0) == 0;
    for (const std::string& other : extra) replaced = replaced || named(text, other);
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

pid_t Launch(std::vector<std::string> argv, std::vector<std::string> environment,
             const std::function<void()>& prepare) {
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> env = Pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    prepare();
    execvpe(args[0], args.data(), env.data());
    // Reached only when exec failed.
    _exit(127);
  }
  return child;
}

pid_t Spawn(const Command& command) {
  return Launch(command.argv, ChildEnvironment(command.environment), [&] {
    const int input = open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    Redirect(STDOUT_FILENO, command.output);
    Redirect(STDERR_FILENO, command.errors);
    // Comes last, so relative output names are resolved in the parent's folder, not in `folder`.
    EnterFolder(command.folder);
  });
}

pid_t SpawnInTerminal(const Command& command, int columns, int rows, int& terminal) {
  std::vector<std::string> argv = command.argv;
  std::vector<std::string> environment = ChildEnvironment(command.environment);
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> env = Pointers(environment);
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    EnterFolder(command.folder);
    execvpe(args[0], args.data(), env.data());
    _exit(127);
  }
  return child;
}

// Polls every 5 ms and checks the child before the clock, so one that has already ended is
// reported even with `seconds` at 0.
std::optional<Ended> Wait(pid_t child, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) {
      Ended ended;
      ended.status = StatusOf(status);
      // Seconds and microseconds are summed apart: 1.6 s user and 0.7 s system give 1 + 1300000 /
      // 1e6 = 2.3.
      ended.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      ended.wallSeconds = SecondsSince(start);
      return ended;
    }
    if (done < 0 || SecondsSince(start) > seconds) {
      kill(child, SIGKILL);
      // Reaps the killed child, so no zombie remains.
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment, double seconds) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = Launch(argv, ChildEnvironment(environment), [&] {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
  });
  // While the parent held this end open, read would never report the end of the output.
  close(pipeEnds[1]);
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  bool reading = child > 0;
  while (reading && SecondsSince(start) < seconds) {
    pollfd ready{pipeEnds[0], POLLIN, 0};
    // The short poll lets the loop recheck the time limit while the child is silent.
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[65536];
    const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
    if (count <= 0) reading = false;
    if (count > 0) output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipeEnds[0]);
  if (child <= 0) return std::nullopt;
  // A child that closed its output ends at once; one still writing took too long.
  const std::optional<Ended> ended = Wait(child, reading ? 0 : 5);
  // Any status but 127 still returns the output, a non-zero one too.
  if (!ended || ended->status == 127) return std::nullopt;
  return output;
}

}  // namespace testsupport
