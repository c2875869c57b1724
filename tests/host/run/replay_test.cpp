// The form of a run: its address written and read back, the addresses
// refused, and the options a recording carries beside it: what each fact
// of the run adds, and the program's arguments as a shell reads them back.
#include "host/run/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Replay, EachFactOfTheRunBecomesAnOption) {
  const struct {
    const char* name;
    std::vector<std::string> tail;
    std::vector<std::int64_t> keys;
    std::optional<std::int64_t> cutShortAt;
    bool toHost;
    std::string options;
  } cases[] = {
      {"nothing typed", {}, {}, {}, false, "--seed=7 --speed=150 --console=screen"},
      {"keys to the nanosecond",
       {},
       {0, 1, 3'141'592'653},
       {},
       false,
       "--seed=7 --speed=150 --keys=0,0.000000001,3.141592653 --console=screen"},
      {"cut short",
       {},
       {},
       40'000'000'000,
       true,
       "--seed=7 --speed=150 --timeout=40 --console=stdout"},
      {"arguments a shell would change",
       {"/?", "it's", "a b", "plain-word.txt"},
       {},
       {},
       false,
       "--seed=7 --speed=150 --console=screen '/?' 'it'\\''s' 'a b' plain-word.txt"},
      {"an argument like a host option",
       {"x", "--seed=9"},
       {},
       {},
       false,
       "--seed=7 --speed=150 --console=screen -- x --seed=9"},
  };
  for (const auto& c : cases) {
    host::HostOptions options;
    options.seed = 7;
    options.speedPercent = 150;
    options.commandTail = c.tail;
    host::RunFacts facts;
    facts.options = &options;
    facts.keys = c.keys;
    facts.cutShortAt = c.cutShortAt;
    facts.dosOutputToHost = c.toHost;
    EXPECT_EQ(host::ReplayOptions(facts), c.options) << c.name;
  }
}

// A run shown from a later time says so; the keys and the time-out are
// still of the whole run, from its start.
TEST(Replay, StartAtIsCarried) {
  host::HostOptions options;
  options.seed = 7;
  options.startAt = 10'500'000'000;
  host::RunFacts facts;
  facts.options = &options;
  facts.keys = {16'000'000'000};
  facts.cutShortAt = 20'000'000'000;
  EXPECT_EQ(host::ReplayOptions(facts),
            "--seed=7 --speed=100 --keys=16 --timeout=20 --start-at=10.5 --console=screen");
}

// Every part of a run in its address, in the order the page writes them,
// and read back to the same run; a whole URL or a form's '+' reads as well.
TEST(RunForm, AddressNamesTheRunAndReadsBack) {
  host::RunForm full;
  full.program = "landscape";
  full.args = "/? it's a&b";
  full.seed = 4294967295u;
  full.speedPercent = 250;
  full.keys = {0, 1, 12'400'000'000};
  full.speeds = {{3'141'592'653, 200}, {5'000'000'000, 25}};
  full.mapSeed = 7;
  full.map = 0xf339ca38;
  full.version = "1.0.0";
  full.check = 0x0000abcd;
  full.timeout = 40'000'000'000;
  full.start = 10'500'000'000;
  full.consoleToHost = true;
  host::RunForm bare;
  bare.program = "memorial";
  bare.seed = 0;
  bare.version = "1.0.0";
  const struct {
    const char* name;
    host::RunForm run;
    std::string address;
  } cases[] = {
      {"everything", full,
       "?program=landscape&args=%2F%3F%20it%27s%20a%26b&seed=4294967295&speed=250"
       "&keys=0,0.000000001,12.4&speeds=3.141592653:200,5:25&mapseed=7&map=f339ca38"
       "&version=1.0.0&check=0000abcd&timeout=40&start=10.5&console=stdout"},
      {"nothing typed", bare, "?program=memorial&seed=0&speed=100&version=1.0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::RunAddress(c.run), c.address) << c.name;
    for (const std::string& given : {c.address, "https://example.org/play/" + c.address}) {
      std::string why;
      const std::optional<host::RunForm> read = host::ParseRunAddress(given, why);
      ASSERT_TRUE(read) << c.name << ": " << why;
      EXPECT_EQ(host::RunAddress(*read), c.address) << c.name;
    }
  }
  std::string why;
  const auto spaced =
      host::ParseRunAddress("?program=memorial&args=%2F%3F+x&seed=1&speed=100", why);
  ASSERT_TRUE(spaced) << why;
  EXPECT_EQ(spaced->args, "/? x");
}

TEST(RunForm, AddressThatNamesNoRunIsRefused) {
  const struct {
    const char* address;
    const char* said;
  } cases[] = {
      {"program=memorial&seed=1&speed=100", "no '?'"},
      {"?program=memorial&seed=1&speed=100&colour=red", "unknown parameter 'colour'"},
      {"?program=memorial&seed=1&seed=2&speed=100", "seed twice"},
      {"?program=memorial&seed=-1&speed=100", "for seed"},
      {"?program=memorial&seed=1&speed=0", "for speed"},
      {"?program=memorial&seed=1&speed=100&keys=2,1", "for keys"},
      {"?program=memorial&seed=1&speed=100&speeds=1", "for speeds"},
      {"?program=memorial&seed=1&speed=100&check=abc", "for check"},
      {"?program=memorial&seed=1&speed=100&map=f339ca3g", "for map"},
      {"?program=memorial&seed=1&speed=100&console=printer", "for console"},
      {"?program=memorial&args=%2&seed=1&speed=100", "for args"},
      {"?seed=1&speed=100", "lacks program="},
      {"?program=memorial&speed=100", "lacks seed="},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(host::ParseRunAddress(c.address, why)) << c.address;
    EXPECT_NE(why.find(c.said), std::string::npos) << c.address << ": " << why;
  }
}

}  // namespace
