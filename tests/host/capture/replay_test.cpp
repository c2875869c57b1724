// The options a recording carries: what each fact of the run adds, and the
// program's arguments as a shell reads them back.
#include "platform/host/capture/replay.h"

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
    EXPECT_EQ(host::ReplayLimit(facts), "") << c.name;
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

// The speed keys change the machine's speed during the run, which no
// option replays: the options say up to where they hold.
TEST(Replay, ASpeedChangeIsNamedAsTheLimit) {
  host::HostOptions options;
  options.seed = 1;
  host::RunFacts facts;
  facts.options = &options;
  facts.speedChangedAt = 12'500'000'000;
  EXPECT_NE(host::ReplayLimit(facts).find("speed changed at 12.5 s"), std::string::npos)
      << host::ReplayLimit(facts);
}

}  // namespace
