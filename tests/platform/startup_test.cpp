// The start-up's contract, seen from outside: options, exit statuses, the
// error report, redirection, snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Result;

// Each test runs the probe as a separate process in its own temporary folder, so relative paths
// such as a snapshot folder land there and the statuses are real exit codes.
class Startup : public ::testing::Test {
 protected:
  // Runs the probe headless with `args` in the test's folder; `redirect`
  // takes its standard output elsewhere.
  Result Probe(const std::string& args, const std::string& redirect = "") {
    // PROBE must be a string literal, as it is joined to the next one at compile time. The
    // redirection goes last, giving for example --display=none write >/dev/full after PROBE.
    return testsupport::Run(PROBE " --display=none " + args + " " + redirect, dir_.path());
  }
  testsupport::TempDir dir_;
};

TEST_F(Startup, BadHostOptionIsOneLineAndStatus2BeforeAnythingRuns) {
  // The write command would print lines, so the empty output shows that it never ran.
  const Result run = Probe("--speed=fast write");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("--speed"), std::string::npos);
}

TEST_F(Startup, SnapshotFolderThatCannotBeMadeIsStatus2) {
  // A plain file in place of the parent folder makes file/sub impossible to create.
  std::ofstream(dir_.path() / "file") << "x";
  EXPECT_EQ(Probe("--snapshot-dir=file/sub write").status, 2);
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

TEST_F(Startup, AWriteCutShortIsRunTimeError101) {
  // Writes to /dev/full fail as on a full device, so the output cannot be completed.
  const Result run = Probe("write", ">/dev/full");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err.rfind("Runtime error 101 at ", 0), 0u) << run.err;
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

TEST_F(Startup, ScriptedKeystrokeEndsTheWait) {
  // The key comes at 0.5 s, before the 2 s limit, which would end the run with 124 instead.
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
  // f3 gives f000003 and every tenth refresh gives f000010 and f000020, which leaves f000015 for
  // the 0.2 s request.
  for (const char* name :
       {"f000003", "f000010", "f000015", "f000020", "mode-1", "mode-2", "exit"}) {
    const std::string a = ReadFile(dir_.path() / "a" / (std::string(name) + ".state"));
    // Two empty results would also compare equal, so the size is checked first.
    EXPECT_EQ(a.size(), 68796u) << name;
    EXPECT_EQ(a, ReadFile(dir_.path() / "b" / (std::string(name) + ".state"))) << name;
    EXPECT_TRUE(fs::exists(dir_.path() / "a" / (std::string(name) + ".png"))) << name;
  }
  // A different seed has to change the picture; otherwise the equal runs above would pass even if
  // the seed were ignored.
  EXPECT_NE(ReadFile(dir_.path() / "a" / "f000010.state"),
            ReadFile(dir_.path() / "c" / "f000010.state"));
}

}  // namespace
