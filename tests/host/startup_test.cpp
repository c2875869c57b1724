// The start-up's contract, seen from outside: options, exit statuses, the
// error report, redirection, snapshots.
#include "host/startup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/options.h"
#include "host/run/values.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Result;

class Startup : public ::testing::Test {
 protected:
  // Runs the probe headless with `args` in the test's folder; `redirect`
  // takes its standard output elsewhere.
  Result Probe(const std::string& args, const std::string& redirect = "") {
    return testsupport::Run(PROBE_PROGRAM " --display=none " + args + " " + redirect, dir_.path());
  }
  testsupport::TempDir dir_;
};

// A host option that cannot be had: one line saying why, status 2, and
// nothing run (no output, no snapshot folder made).
TEST_F(Startup, BadHostOptionIsOneLineAndStatus2BeforeAnythingRuns) {
  std::ofstream(dir_.path() / "file") << "x";
  std::ofstream(dir_.path() / "there.gif") << "x";
  fs::create_symlink("loop", dir_.path() / "loop");
  const std::string tooLong(300, 'n');
  const struct {
    std::string args;
    std::string said;
  } cases[] = {
      {"--speed=fast write", "--speed"},
      {"--snapshot-dir=file/sub write", "Not a directory"},
      {"--snapshot-dir=" + tooLong + " write", "File name too long"},
      {"--snapshot-dir=loop/sub write", "Too many levels of symbolic links"},
      {"--record=there.gif write", "exists already"},
      {"--record=run.png write", ".gif, .mp4, .webm or .mkv"},
  };
  for (const auto& c : cases) {
    const Result run = Probe(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args << ": " << run.err;
  }
}

// A display asked for by name that cannot be had is a bad option too;
// only the default gives way to the next display.
TEST_F(Startup, DisplayAskedForByNameThatCannotBeHadIsStatus2) {
  const std::string headless = "env -u DISPLAY -u WAYLAND_DISPLAY " PROBE_PROGRAM " ";
  const struct {
    std::string args;
    int status;
    std::string said;
  } cases[] = {
      {"--display=window write", 2, "probe: no window: no display server"},
      {"--display=terminal write", 2,
       "probe: no terminal display: standard output is not a terminal"},
      {"write", 0, ""},
  };
  for (const auto& c : cases) {
    const Result run = testsupport::Run(headless + c.args + " </dev/null", dir_.path());
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    EXPECT_EQ(run.err.substr(0, c.said.size()), c.said) << c.args;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.status == 0 ? 0 : 1) << run.err;
  }
}

// A folder that can be read but not written, and one under a folder that
// cannot be searched, for a user other than root (root writes and searches
// every folder): run as nobody when the test runs as root.
TEST_F(Startup, SnapshotFolderThatCannotBeWrittenIsStatus2) {
  fs::permissions(dir_.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directory(dir_.path() / "locked");
  fs::permissions(dir_.path() / "locked", fs::perms::none);
  fs::create_directory(dir_.path() / "readonly");
  fs::permissions(dir_.path() / "readonly", fs::perms::all & ~fs::perms::owner_write &
                                                ~fs::perms::group_write & ~fs::perms::others_write);
  const bool root = geteuid() == 0;
  if (root && !testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "no setpriv to run as nobody";
  const std::string as = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const std::string folder : {"locked/sub", "readonly"}) {
    const Result run = testsupport::Run(
        as + PROBE_PROGRAM " --display=none --snapshot-dir=" + folder + " write", dir_.path());
    EXPECT_EQ(run.status, 2) << folder << ": " << run.err;
    EXPECT_EQ(run.out, "") << folder;
    EXPECT_EQ(run.err, "probe: cannot write snapshots into '" + folder + "': Permission denied\n");
  }
  fs::permissions(dir_.path() / "locked", fs::perms::owner_all);
}

// What the start-up writes to standard output itself: a failed write is a
// line on standard error and status 74. What the program writes there
// through DOS is the program's run-time error, as under DOS.
TEST_F(Startup, FailedWriteToStandardOutputIsSaid) {
  const struct {
    std::string args;
    std::string redirect;
    int status;
    std::string said;
  } cases[] = {
      {"--help", ">/dev/full", 74,
       "probe: cannot write standard output: No space left on device\n"},
      {"--version", ">&-", 74, "probe: cannot write standard output: Bad file descriptor\n"},
      {"crt", ">/dev/full", 74, "probe: cannot write standard output: No space left on device\n"},
      {"crt", ">&-", 74, "probe: cannot write standard output: Bad file descriptor\n"},
      {"write", ">/dev/full", 101, "Runtime error 101 at 0001:0000.\n"},
      {"write", ">&-", 6, "Runtime error 6 at 0001:0000.\n"},
  };
  for (const auto& c : cases) {
    const Result run = Probe(c.args, c.redirect);
    EXPECT_EQ(run.status, c.status) << c.args << " " << c.redirect;
    EXPECT_EQ(run.err, c.said) << c.args << " " << c.redirect;
  }
}

// A closed standard output cannot take the number of a file the run
// writes: the recording stays a GIF, and the page meant for standard
// output is a failed write.
TEST_F(Startup, ClosedStandardOutputReceivesNoFile) {
  const Result run = Probe("--seed=2 --keys=0.3 --record=run.gif pixels", ">&-");
  EXPECT_EQ(run.status, 74) << run.err;
  EXPECT_EQ(ReadFile(dir_.path() / "run.gif").rfind("GIF89a", 0), 0u);
  EXPECT_EQ(ReadFile(dir_.path() / "run.gif").find("done"), std::string::npos);
}

// Snapshots that stop being written (a file size limit stands for a full
// disk): one line at the first failure, no partial file, every snapshot
// written before it whole, and status 74 unless the program's own status
// is an error.
TEST_F(Startup, FailedSnapshotWriteStopsTheSnapshots) {
  // The pictures of random pixels grow as the screen fills: 80 KiB holds
  // a .state and the first pictures, not the later ones.
  const struct {
    std::string args;
    std::string blocks;  // of 512 bytes, as sh counts them
    int status;
    std::size_t lines;  // on standard error
  } cases[] = {
      {"--seed=1 --keys=2 --snapshot-every=10 pixels", "160", 74, 1},
      {"--seed=1 --snapshot-every=10 --timeout=2 pixels", "160", 74, 2},
      {"halt", "64", 7, 1},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_.path() / "snaps");
    const Result run =
        testsupport::Run("ulimit -f " + c.blocks +
                             "; " PROBE_PROGRAM " --display=none --snapshot-dir=snaps " + c.args,
                         dir_.path());
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.err.rfind("probe: cannot write 'snaps/", 0), 0u) << c.args << ": " << run.err;
    EXPECT_NE(run.err.find("File too large (no more snapshots are written)\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')), c.lines)
        << run.err;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path() / "snaps")) {
      if (entry.path().extension() != ".state") continue;
      EXPECT_EQ(entry.file_size(), 68796u) << entry.path();
      fs::path png = entry.path();
      EXPECT_TRUE(fs::exists(png.replace_extension(".png"))) << entry.path();
    }
    EXPECT_EQ(fs::exists(dir_.path() / "snaps" / "f000010.state"), c.status == 74) << c.args;
  }
}

TEST_F(Startup, HelpAndVersionGoToStandardOutput) {
  const Result help = Probe("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--snapshot-every=N"), std::string::npos);
  const Result version = Probe("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("probe ", 0), 0u);
}

TEST_F(Startup, ExitCodeAndRedirectedOutput) {
  EXPECT_EQ(Probe("halt").status, 7);
  const Result write = Probe("--seed=4 write");
  EXPECT_EQ(write.status, 0);
  EXPECT_EQ(write.out, "line 0\nline 1\nline 2\n");  // host line ends, and no second copy at exit
}

TEST_F(Startup, RunningOutOfMemoryIsRunTimeError203) {
  const Result run = Probe("memory");
  EXPECT_EQ(run.status, 203);
  EXPECT_EQ(run.err, "Runtime error 203 at 0003:0000.\n");
}

TEST_F(Startup, TimeoutEndsTheRunWithStatus124) {
  const Result run = Probe("wait --timeout=1.5");
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.err, "stopped after 1.5 s of emulated time\n");
}

// A run left waiting for a key ends where the clock ends, as a time-out
// ends it: one line and status 124, also at the lowest speed, where
// emulated time runs fastest.
TEST(StartupInProcess, RunLeftWaitingEndsWhereTheClockEnds) {
  const std::string longest = host::SecondsText(pc::kLongestRun);
  const std::string clockLine =
      "stopped after " + longest + " s of emulated time, the longest run the clock holds\n";
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--display=none"}, clockLine},
      {{"--display=none", "--speed=1"}, clockLine},
      {{"--display=none", "--timeout=" + longest},
       "stopped after " + longest + " s of emulated time\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = host::RunProgram(c.args, {"probe", "test"}, [] {
      pc::testing::MoveClockTo(pc::kLongestRun - 2'000'000'000);
      pc::ReadKey();
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.args.back();
    EXPECT_EQ(status, 124) << c.args.back();
  }
}

// The start-up's own lines quote folder and file names with their control
// characters escaped: one line each, and no escape sequence in them.
TEST(StartupInProcess, MessagesQuoteNamesWithControlCharactersEscaped) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  std::ofstream(dir.path() / "old\x1b[2J.gif") << "x";
  const std::string at = dir.path().string() + "/";
  const struct {
    std::string option;
    rlim_t limit;  // on the size of files written
    int status;
    std::string said;
  } cases[] = {
      {"--snapshot-dir=" + at + "file/\t", RLIM_INFINITY, 2,
       "probe: cannot write snapshots into '" + at + "file/\\t': Not a directory\n"},
      {"--record=" + at + "old\x1b[2J.gif", RLIM_INFINITY, 2,
       "probe: cannot record to '" + at + "old\\x1b[2J.gif': it exists already\n"},
      {"--snapshot-dir=" + at + "new\n", 1024, 74,
       "probe: cannot write '" + at +
           "new\\n/exit.state': File too large (no more snapshots "
           "are written)\n"},
  };
  for (const auto& c : cases) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit limited{c.limit, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = host::RunProgram({"--display=none", c.option}, {"probe", "test"}, [] {});
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(status, c.status) << c.said;
    EXPECT_EQ(said, c.said);
  }
}

// Where one run's DOS output went is not the next run's: a run on the
// screen after one whose output went to standard output still writes its
// closing page there.
TEST(StartupInProcess, TheConsoleOfOneRunIsNotTheNexts) {
  const host::Entry writes = [] { pc::WriteLn("the closing page"); };
  for (const char* console : {"--console=stdout", "--console=screen"}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = host::RunProgram({"--display=none", console}, {"probe", "test"}, writes);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << console;
    EXPECT_EQ(out, "the closing page\n") << console;
  }
}

TEST_F(Startup, ScriptedKeystrokeEndsTheWait) {
  const Result run = Probe("wait --keys=0.5 --timeout=2");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "key\n");
}

TEST_F(Startup, RunEndingInTextModeLeavesItsPageOnStandardOutput) {
  const Result run = Probe("crt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "on the screen\n");
}

TEST_F(Startup, SameSeedAndKeysGiveIdenticalSnapshots) {
  const auto run = [&](const std::string& name, int seed) {
    return Probe("pixels --seed=" + std::to_string(seed) + " --keys=0.4 --snapshot-dir=" + name +
                 " --snapshot-at=f3,0.2 --snapshot-every=10");
  };
  ASSERT_EQ(run("a", 9).status, 0);
  ASSERT_EQ(run("b", 9).status, 0);
  ASSERT_EQ(run("c", 10).status, 0);
  for (const char* name :
       {"f000003", "f000010", "f000015", "f000020", "mode-1", "mode-2", "exit"}) {
    const std::string a = ReadFile(dir_.path() / "a" / (std::string(name) + ".state"));
    EXPECT_EQ(a.size(), 68796u) << name;
    EXPECT_EQ(a, ReadFile(dir_.path() / "b" / (std::string(name) + ".state"))) << name;
    EXPECT_TRUE(fs::exists(dir_.path() / "a" / (std::string(name) + ".png"))) << name;
  }
  EXPECT_NE(ReadFile(dir_.path() / "a" / "f000010.state"),
            ReadFile(dir_.path() / "c" / "f000010.state"));
}

}  // namespace
