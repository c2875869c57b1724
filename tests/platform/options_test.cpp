/*
 * Checks how the argument list is split: recognised options fill the fields of HostOptions, other
 * arguments stay in order as the command tail, and a bad value yields an error text.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

namespace {

TEST(HostOptions, GoodValuesAreTakenOutAndTheRestFormsTheCommandTail) {
  pc::HostOptions o;
  const auto error = pc::ParseHostOptions(
      {"--seed=4", "/?", "--display=none", "--speed=200", "--keys=2.5,0,1", "--timeout=3", "--foo",
       "--snapshot-dir=d", "--snapshot-at=f10,1.5", "--snapshot-every=7", "--console=stdout", "x"},
      o);
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(o.commandTail, (std::vector<std::string>{"/?", "--foo", "x"}));
  EXPECT_EQ(o.seed, 4u);
  EXPECT_EQ(o.display, pc::DisplayChoice::kNone);
  EXPECT_EQ(o.speedPercent, 200);
  // The times were given as 2.5,0,1, so the list is sorted during parsing.
  EXPECT_EQ(o.keys, (std::vector<double>{0, 1, 2.5}));
  EXPECT_EQ(o.timeout, 3.0);
  EXPECT_EQ(o.snapshotAt.size(), 2u);
  EXPECT_EQ(o.snapshotAt[0].refresh, 10);
  EXPECT_EQ(o.snapshotAt[1].seconds, 1.5);
  EXPECT_EQ(o.snapshotEvery, 7);
  EXPECT_EQ(o.console, pc::ConsoleChoice::kStdout);
}

TEST(HostOptions, BadValuesAreOneClearError) {
  const char* bad[] = {
      "--display=tv", "--speed=0",   "--speed=1e3",      "--seed=-1",          "--seed=4294967296",
      "--keys=1,,2",  "--keys=x",    "--timeout=0",      "--timeout=.5",       "--console=file",
      "--seed",       "--speed=12%", "--snapshot-at=f0", "--snapshot-every=0", "--snapshot-dir=",
  };
  for (const char* arg : bad) {
    pc::HostOptions o;
    // A folder is given both here and as an argument, so that a --snapshot-at case fails for its
    // value and not for lack of a folder.
    o.snapshotDir = "d";
    const auto error = pc::ParseHostOptions({arg, "--snapshot-dir=d"}, o);
    EXPECT_TRUE(error.has_value()) << arg;
    if (error) {
      EXPECT_EQ(error->find('\n'), std::string::npos);
    }
  }
}

TEST(HostOptions, TimedSnapshotsNeedAFolder) {
  pc::HostOptions o;
  // f1 is well formed, so the error can only come from the missing folder.
  EXPECT_TRUE(pc::ParseHostOptions({"--snapshot-at=f1"}, o).has_value());
}

}  // namespace
