// The exactness table of seeking: one-hour runs of each program, in every
// phase, gone through straight and then sought to some 210 instants in an
// order that goes forward and back, around the run's typed keys and speed
// changes; at each instant the machine is the straight run's, byte for
// byte, and after the seeks the program ends by itself.
#include "platform/rewind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/startup.h"
#include "landscape/landscape.h"
#include "memorial/memorial.h"
#include "platform/clock.h"
#include "platform/session.h"
#include "tests/host/seek_support.h"

namespace {

using seektest::Ns;

// A key the person types at the first refresh at or after `at` seconds.
struct Typed {
  double at;
  std::uint16_t key;
};

struct HourRun {
  const char* name;
  bool landscape;
  std::vector<Typed> typed;    // while the run first goes there
  double end;                  // the run first goes here; the instants sought lie before it
  std::vector<double> phases;  // instants sought besides the spread ones
  std::string keys;            // scripted, as --keys takes them ("": none)
};

void PrintTo(const HourRun& run, std::ostream* out) { *out << run.name; }

// Says how `got` differs from `want`, or "" when it does not.
std::string Difference(const pc::Machine& got, const pc::Machine& want) {
  std::ostringstream said;
  if (got.time != want.time || got.refreshes != want.refreshes)
    said << "at " << got.time << " ns (refresh " << got.refreshes << "), not " << want.time << " ("
         << want.refreshes << "); ";
  if (got.mode != want.mode) said << "mode " << int{got.mode} << ", not " << int{want.mode} << "; ";
  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < got.frame.size(); ++i) {
    if (got.frame[i] == want.frame[i]) continue;
    if (differing++ == 0) first = i;
  }
  if (differing > 0)
    said << differing << " frame bytes differ, the first at (" << first % 320 << ", " << first / 320
         << "): " << int{got.frame[first]} << ", not " << int{want.frame[first]} << "; ";
  if (got.dac != want.dac) said << "the colour registers differ; ";
  if (got.text != want.text) said << "the text screen differs; ";
  if (got.cursorColumn != want.cursorColumn || got.cursorRow != want.cursorRow)
    said << "the cursor differs; ";
  if (got.keys.slots != want.keys.slots || got.keys.head != want.keys.head ||
      got.keys.tail != want.keys.tail)
    said << "the key buffer differs; ";
  if (got.dacIndex != want.dacIndex || got.dacComponent != want.dacComponent)
    said << "the colour-register position differs; ";
  return said.str();
}

// Types the run's keys the first time the run comes to them (a seek back
// replays them from the run's own events).
class Typist {
 public:
  explicit Typist(std::vector<Typed> typed) : typed_(std::move(typed)) {}
  void At(const pc::Machine& machine) {
    while (next_ < typed_.size() && machine.time >= Ns(typed_[next_].at))
      pc::KeyTyped(typed_[next_++].key);
  }

 private:
  std::vector<Typed> typed_;
  std::size_t next_ = 0;
};

// The run goes straight to the end of the hour first, typing the keys and
// speed changes and keeping the machine at each refresh that will be
// sought; then it is sought to each in turn, once the seek before has
// shown its instant, and compared.
class Seeking : public pc::Observer {
 public:
  Seeking(std::vector<Typed> typed, std::int64_t seekFrom, std::vector<std::int64_t> targets)
      : typist_(std::move(typed)), seekFrom_(seekFrom), targets_(std::move(targets)) {
    for (const std::int64_t target : targets_) straight_[pc::FirstRefreshFrom(target)];
  }

  void Refresh(const pc::Machine& machine) override {
    if (next_ == 0 && machine.time < seekFrom_) {
      const auto wanted = straight_.find(machine.refreshes);
      if (wanted != straight_.end()) wanted->second = machine;
      typist_.At(machine);
      return;
    }
    if (awaiting_) {
      Compare(machine);
      ++compared;
      awaiting_ = false;
    }
    if (next_ == targets_.size()) return;
    pc::SeekTo(targets_[next_++]);
    awaiting_ = true;
  }

  std::vector<std::string> problems;
  std::size_t compared = 0;
  std::size_t wentBack = 0;

 private:
  void Compare(const pc::Machine& machine) {
    const std::int64_t target = targets_[next_ - 1];
    const std::int64_t refresh = pc::FirstRefreshFrom(target);
    if (machine.time < last_) ++wentBack;
    last_ = machine.time;
    const pc::Machine& want = straight_.at(refresh);
    std::ostringstream where;
    where << "sought to " << static_cast<double>(target) / 1e9 << " s (refresh " << refresh
          << "): ";
    if (want.refreshes != refresh) {
      problems.push_back(where.str() + "the straight run never showed it");
      return;
    }
    if (const std::string difference = Difference(machine, want); !difference.empty())
      problems.push_back(where.str() + difference);
  }

  Typist typist_;
  std::int64_t seekFrom_;
  std::vector<std::int64_t> targets_;
  std::map<std::int64_t, pc::Machine> straight_;  // the machine at each refresh sought
  std::size_t next_ = 0;
  bool awaiting_ = false;  // a seek asked: the next refresh shown is its instant
  std::int64_t last_ = 0;
};

const host::ProgramInfo kMemorial = {"memorial", "test", "", memorial::ResetMemorial};
const host::ProgramInfo kLandscape = {"landscape", "test", "", landscape::ResetLandscape};

int RunHeadless(const HourRun& run, pc::Observer& observer) {
  std::vector<std::string> args = {"--display=none", "--seed=3", "--console=screen",
                                   "--timeout=3700"};
  if (!run.keys.empty()) args.push_back("--keys=" + run.keys);
  return run.landscape ? host::RunProgram(args, kLandscape, landscape::LandscapeMain, {&observer})
                       : host::RunProgram(args, kMemorial, memorial::MemorialMain, {&observer});
}

// The instants sought: the run's phases and 200 spread over the run, in
// an order of their own, forward and back.
std::vector<std::int64_t> Targets(const HourRun& run) {
  std::vector<std::int64_t> targets;
  for (const double phase : run.phases) targets.push_back(Ns(phase));
  std::mt19937_64 random(11);
  // Before the last refresh the straight run shows.
  std::uniform_int_distribution<std::int64_t> anywhere(0, Ns(run.end) - pc::PeriodStart(1));
  for (int i = 0; i < 200; ++i) targets.push_back(anywhere(random));
  std::shuffle(targets.begin(), targets.end(), random);
  return targets;
}

class RewindTest : public testing::TestWithParam<HourRun>, protected seektest::MapFolder {};

TEST_P(RewindTest, EveryInstantSoughtIsTheStraightRunsMachine) {
  const HourRun& run = GetParam();
  const std::vector<std::int64_t> targets = Targets(run);
  Seeking seeking(run.typed, Ns(run.end), targets);
  EXPECT_EQ(RunHeadless(run, seeking), 0) << "the program did not end by itself";
  for (const std::string& problem : seeking.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(seeking.compared, targets.size()) << "instants sought that were never shown";
  EXPECT_GE(seeking.wentBack, 80u) << "too few seeks went back";
  EXPECT_GT(pc::CurrentRewindFigures().points, 1u);
}

constexpr std::uint16_t kFaster = pc::kFasterKey, kSlower = pc::kSlowerKey, kSpace = 0x3920;

// memorial (seed 3): single drips until about 19 s, the title and an hour
// of rain, the typed key at 3590 s, the parade and its closing page (about
// 2.1 s after the key), where it ends. A
// speed change typed at 900 s, 1800 s and 2700 s. landscape: the map, the
// flight and its bursts for an hour (speed changes typed at 1000 s and
// 2000 s), the scripted key at 3585 s, the finale, the closing page, which
// the same key ends at about 3594.7 s.
INSTANTIATE_TEST_SUITE_P(
    Hour, RewindTest,
    testing::Values(
        HourRun{"memorial",
                false,
                {{900, kFaster}, {1800, kSlower}, {2700, kSlower}, {3590, kSpace}},
                3592,
                {2, 10, 17, 899.99, 900.02, 1800.03, 2700.01, 3590.01, 3590.5, 3591.5, 3591.9},
                ""},
        HourRun{"landscape",
                true,
                {{1000, kFaster}, {2000, kSlower}},
                3594.5,
                {1.4, 3.6, 7.8, 10.6, 30, 1000.01, 2000.02, 3585.01, 3587, 3593.8, 3594.4},
                "3585"}),
    [](const testing::TestParamInfo<HourRun>& param) { return std::string(param.param.name); });

}  // namespace
