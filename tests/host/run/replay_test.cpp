// The form of a run: its address written and read back, the addresses
// refused, and the options a recording carries beside it: what each fact
// of the run adds, and the command tail as a shell reads it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run/address.h"
#include "host/run/so_far.h"

namespace {

// The options are compared as one whole string, so their order counts too: seed, speed, keys,
// time-out, start, console, and the command tail last.
TEST(ReplayOptions, EachFactOfTheRunBecomesAnOption) {
  const struct {
    const char* name;
    std::string tail;
    // Instants are whole nanoseconds, and the options give them in seconds without trailing zeros:
    // 3'141'592'653 becomes 3.141592653, 1 becomes 0.000000001 and 16'000'000'000 becomes 16. An
    // empty list leaves out --keys altogether.
    std::vector<std::int64_t> keys;
    // An empty optional, written {} in the cases, adds no option; the same holds for start.
    std::optional<std::int64_t> timeout;
    std::optional<std::int64_t> start;
    pc::Console console;
    // A plain tail stands bare, and one with spaces or quotes goes in single quotes. Inside those,
    // an apostrophe closes the quotes, stands escaped and opens them again. A tail that begins
    // like an option also gets a -- before it, so that it is not read as one.
    std::string options;
  } cases[] = {
      {"nothing typed",
       "",
       {},
       {},
       {},
       pc::Console::kScreen,
       "--seed=7 --speed=150 --console=screen"},
      {"keys to the nanosecond",
       "",
       {0, 1, 3'141'592'653},
       {},
       {},
       pc::Console::kScreen,
       "--seed=7 --speed=150 --keys=0,0.000000001,3.141592653 --console=screen"},
      {"cut short",
       "",
       {},
       40'000'000'000,
       {},
       pc::Console::kStdout,
       "--seed=7 --speed=150 --timeout=40 --console=stdout"},
      // The recording starts there; keys and time-out are the whole run's.
      {"shown from later",
       "",
       {16'000'000'000},
       20'000'000'000,
       10'500'000'000,
       pc::Console::kScreen,
       "--seed=7 --speed=150 --keys=16 --timeout=20 --start-at=10.5 --console=screen"},
      {"a command tail a shell would change",
       "/? it's a b",
       {},
       {},
       {},
       pc::Console::kScreen,
       "--seed=7 --speed=150 --console=screen '/? it'\\''s a b'"},
      {"a plain command tail",
       "plain-word.txt",
       {},
       {},
       {},
       pc::Console::kScreen,
       "--seed=7 --speed=150 --console=screen plain-word.txt"},
      {"a command tail like a host option",
       "--seed=9 x",
       {},
       {},
       {},
       pc::Console::kScreen,
       "--seed=7 --speed=150 --console=screen -- '--seed=9 x'"},
  };
  for (const auto& c : cases) {
    pc::Run run;
    run.seed = 7;
    run.speedPercent = 150;
    run.commandTail = c.tail;
    run.keys = c.keys;
    run.timeout = c.timeout;
    run.start = c.start;
    run.console = c.console;
    EXPECT_EQ(host::ReplayOptions(run), c.options) << c.name;
  }
}

// Every part of a run in its address, in the order the page writes them,
// and read back to the same run; a whole URL or a form's '+' reads as well.
TEST(RunAddress, NamesTheRunAndReadsBack) {
  pc::Run full;
  full.program = "landscape";
  full.commandTail = "/? it's a&b";
  // The largest seed an address may have; the refusals below give the range as 0 to 4294967295.
  full.seed = 4294967295u;
  full.speedPercent = 250;
  full.keys = {0, 1, 12'400'000'000};
  // Each change is an instant in nanoseconds and a speed in percent, so the first is written
  // 3.141592653:200.
  full.speedChanges = {{3'141'592'653, 200}, {5'000'000'000, 25}};
  full.mapSeed = 7;
  full.map = 0xf339ca38;
  full.version = "1.0.0";
  // Written as eight hexadecimal digits, leading zeros kept: 0000abcd.
  full.check = 0x0000abcd;
  full.timeout = 40'000'000'000;
  full.start = 10'500'000'000;
  full.console = pc::Console::kStdout;
  // Speed is left at its default, yet the address still says speed=100. The screen console and the
  // empty fields are left out, and reading must bring them back as they are here.
  pc::Run bare;
  bare.program = "memorial";
  bare.seed = 0;
  bare.version = "1.0.0";
  bare.console = pc::Console::kScreen;
  const struct {
    const char* name;
    pc::Run run;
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
      const std::optional<pc::Run> read = host::ReadRunAddress(given, why);
      // Stops the test here on a refusal, since the next line dereferences the result.
      ASSERT_TRUE(read) << c.name << ": " << why;
      EXPECT_EQ(*read, c.run) << c.name;
    }
  }
  std::string why;
  const auto spaced = host::ReadRunAddress("?program=memorial&args=%2F%3F+x&seed=1&speed=100", why);
  ASSERT_TRUE(spaced) << why;
  EXPECT_EQ(spaced->commandTail, "/? x");
}

TEST(RunAddress, AddressThatNamesNoRunIsRefused) {
  // One key here and kMostEvents more from the loop make 10001, one over the limit. The address
  // also has no seed or speed, but the refusal must still name the count.
  std::string many = "?program=memorial&keys=0";
  for (std::size_t i = 1; i <= host::kMostEvents; ++i) many += ",1";
  const struct {
    std::string address;
    // Only a part of the refusal, looked for anywhere in the message.
    const char* said;
  } cases[] = {
      {"program=memorial&seed=1&speed=100", "no '?'"},
      {"?program=memorial&seed=1&speed=100&colour=red", "unknown parameter 'colour'"},
      {"?program=memorial&seed=1&seed=2&speed=100", "seed twice"},
      {"?program=memorial&seed=-1&speed=100",
       "bad value '-1' for seed in the address: expected a whole number from 0 to 4294967295"},
      {"?program=memorial&seed=1&speed=0", "for speed"},
      {"?program=memorial&seed=1&speed=100&keys=2,,1", "for keys"},
      {"?program=memorial&seed=1&speed=100&speeds=1", "for speeds"},
      {"?program=memorial&seed=1&speed=100&check=abc", "for check"},
      {"?program=memorial&seed=1&speed=100&map=f339ca3g", "for map"},
      {"?program=memorial&seed=1&speed=100&console=printer", "for console"},
      {"?program=memorial&args=%2&seed=1&speed=100", "for args"},
      {"?seed=1&speed=100", "lacks program="},
      {many, "names 10001 keys, more than the 10000 a run may have"},
      {"?program=memorial&args=" + std::string(host::kLongestAddress, 'x'),
       "characters long, more than the 1048576 a run's address may have"},
  };
  // Two of the addresses are very long, so a failure prints just their first 80 characters.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(host::ReadRunAddress(c.address, why)) << c.address.substr(0, 80);
    EXPECT_NE(why.find(c.said), std::string::npos) << c.address.substr(0, 80) << ": " << why;
  }
}

}  // namespace
