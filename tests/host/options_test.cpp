/*
 * Passes argument lists to host::ParseHostOptions and checks either the fields it fills in a
 * HostOptions or the exact text of the error it returns. An empty result means success, so tests
 * look at the fields only after checking for that. The table-driven loops build a new HostOptions
 * for each case, so no value carries over from an earlier one. Times are parsed into integer
 * nanoseconds, and host::SecondsText is checked as the way back. The last test reads the
 * documentation from the source tree and compares the option names there with the parser's own
 * table.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/run/values.h"
#include "platform/clock.h"
#include "tests/support/process.h"

namespace {

TEST(HostOptions, GoodValuesAreTakenOutAndTheRestFormsTheCommandTail) {
  host::HostOptions o;
  const auto error = host::ParseHostOptions(
      {"--seed=4", "/?", "--display=none", "--speed=200", "--keys=2.5,0,1", "--timeout=3",
       "--start-at=10.5", "--snapshot-dir=d", "--snapshot-at=f10,1.5", "--snapshot-every=7",
       "--console=stdout", "x", "--fullscreen", "--scale=2", "--dos-dir=/", "--", "--foo",
       "--seed=5"},
      o);
  ASSERT_FALSE(error) << *error;
  // Words that are not host options keep their order and are joined by single spaces. The bare
  // "--" is dropped and ends option parsing, so --seed=5 lands in the tail and the seed stays 4.
  EXPECT_EQ(o.run.commandTail, "/? x --foo --seed=5");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.run.seed, 4u);
  EXPECT_EQ(o.display, "none");
  EXPECT_EQ(o.run.speedPercent, 200);
  // The times were given as 2.5,0,1 and must come back in ascending order.
  EXPECT_EQ(o.run.keys, (std::vector<std::int64_t>{0, 1'000'000'000, 2'500'000'000}));
  EXPECT_EQ(o.run.timeout, 3'000'000'000);
  EXPECT_EQ(o.run.start, 10'500'000'000);
  EXPECT_EQ(o.snapshotAt.size(), 2u);
  // An "f" in front makes the value a refresh number; without it the value is a time in seconds.
  EXPECT_EQ(o.snapshotAt[0].refresh, 10);
  EXPECT_EQ(o.snapshotAt[1].time, 1'500'000'000);
  EXPECT_EQ(o.snapshotEvery, 7);
  EXPECT_EQ(o.run.console, pc::Console::kStdout);
  EXPECT_EQ(o.dosDir, "/");
}

TEST(HostOptions, BadValuesAreOneClearError) {
  // Each entry is refused by itself. Among them are an empty list item ("1,,2"), a decimal point
  // lacking digits on one side ("1." and ".5"), a seed one above the 32-bit maximum, and recording
  // names that are nothing but an ending.
  const char* bad[] = {
      "--display=tv",
      "--speed=0",
      "--speed=1e3",
      "--seed=-1",
      "--seed=4294967296",
      "--keys=1,,2",
      "--keys=x",
      "--keys=1.",
      "--timeout=0",
      "--timeout=.5",
      "--start-at=-1",
      "--start-at=ten",
      "--console=file",
      "--seed",
      "--speed=12%",
      "--snapshot-at=f0",
      "--snapshot-every=0",
      "--snapshot-dir=",
      "--dos-dir=",
      "--dos-dir=/nonexistent/folder",
      "--dos-dir=/dev/null",
      "--record=",
      "--record=run",
      "--record=run.png",
      "--record=.gif",
      "--record=dir/.mp4",
      "--record-size=640",
      "--record-size=641x480",
      "--record-size=8x6",
      "--record-size=9000x480",
  };
  for (const char* arg : bad) {
    host::HostOptions o;
    o.snapshotDir = "d";
    // The folder is supplied so that the --snapshot-at and --snapshot-every cases cannot fail
    // merely for lacking one. It also shows that a good value given later does not cancel the
    // error of an empty --snapshot-dir.
    const auto error = host::ParseHostOptions({arg, "--snapshot-dir=d"}, o);
    EXPECT_TRUE(error.has_value()) << arg;
    if (error) {
      EXPECT_EQ(error->find('\n'), std::string::npos);
    }
  }
}

// The speed is a whole percentage from 1 to 100000, as its error says.
TEST(HostOptions, SpeedFromOneTo100000Percent) {
  const struct {
    const char* value;
    // No percentage marks a value that must be refused.
    std::optional<int> percent;
  } cases[] = {{"1", 1}, {"50000", 50000}, {"100000", 100000}, {"100001", std::nullopt}};
  for (const auto& c : cases) {
    host::HostOptions o;
    const auto error = host::ParseHostOptions({std::string("--speed=") + c.value}, o);
    EXPECT_EQ(!error, c.percent.has_value()) << c.value;
    // EXPECT_EQ carries on after a failure, so both sides are checked again before either is used.
    if (!error && c.percent) {
      EXPECT_EQ(o.run.speedPercent, *c.percent);
    }
    if (error) {
      EXPECT_EQ(*error, std::string("bad value '") + c.value +
                            "' for --speed: expected a percentage from 1 to 100000");
    }
  }
}

// Seconds become exact emulated nanoseconds, rounded at the tenth digit;
// the longest run the clock holds is about 106 days.
TEST(HostOptions, SecondsAreExactNanosecondsWithinTheLongestRun) {
  // The tenth decimal decides the rounding: 0.0000000015 has a 5 there and gives 2 ns,
  // 0.0000000014 has a 4 and gives 1 ns. Long runs of zeros, before or after the point, must
  // neither overflow nor be refused. 9000000 s fits the clock, 9200000 s does not.
  const struct {
    std::string value;
    std::optional<std::int64_t> time;
  } cases[] = {
      {"0", 0},
      {"1.5", 1'500'000'000},
      {"0.000000001", 1},
      {"0.0000000015", 2},
      {"0.0000000014", 1},
      {"23.456789012", 23'456'789'012},
      {"0." + std::string(320, '0') + "1", 0},  // far below a nanosecond
      {std::string(30, '0') + "7", 7'000'000'000},
      {"9000000", 9'000'000'000'000'000},
      {"9200000", std::nullopt},  // beyond what the clock holds
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    host::HostOptions o;
    const auto error = host::ParseHostOptions({"--keys=" + c.value}, o);
    EXPECT_EQ(!error, c.time.has_value()) << c.value;
    if (!error && c.time) {
      EXPECT_EQ(o.run.keys, std::vector<std::int64_t>{*c.time}) << c.value;
    }
    // The same text goes through --snapshot-at, which must accept and refuse the same times as
    // --keys. The folder is there so that only the time can be at fault.
    host::HostOptions t;
    EXPECT_EQ(!host::ParseHostOptions({"--snapshot-dir=d", "--snapshot-at=" + c.value}, t),
              c.time.has_value())
        << c.value;
  }
  host::HostOptions o;
  // Refresh numbers have a limit as well, somewhere from 641 to 642 million.
  EXPECT_FALSE(host::ParseHostOptions({"--snapshot-dir=d", "--snapshot-at=f641000000"}, o));
  EXPECT_TRUE(host::ParseHostOptions({"--snapshot-dir=d", "--snapshot-at=f642000000"}, o));
}

// A word that looks like a host option but is none is an error, naming the
// nearest option when one is a few letters away.
TEST(HostOptions, UnknownOptionsNameTheNearestOne) {
  // Names are case-sensitive, so --Seed is unknown although --seed exists. When no option is near
  // enough, the message points to --help and "--" instead. The last two cases have a known name
  // and fail on the value.
  const struct {
    const char* word;
    const char* message;
  } cases[] = {
      {"--dispaly=none", "unknown option --dispaly; did you mean --display?"},
      {"--Seed=3", "unknown option --Seed; did you mean --seed?"},
      {"--snapshot-evry=5", "unknown option --snapshot-evry; did you mean --snapshot-every?"},
      {"--fulscreen", "unknown option --fulscreen; did you mean --fullscreen?"},
      {"--verison", "unknown option --verison; did you mean --version?"},
      {"--time=5", "unknown option --time; did you mean --timeout?"},  // three letters short
      {"--frobnicate",
       "unknown option --frobnicate (see --help; -- passes what follows to the "
       "program)"},
      {"--x", "unknown option --x (see --help; -- passes what follows to the program)"},
      {"--help=1", "--help takes no value"},
      {"--scale=17", "bad value '17' for --scale: expected a whole number from 1 to 16"},
  };
  for (const auto& c : cases) {
    host::HostOptions o;
    // An accepted word turns into "(none)", which matches no expected message and so fails the
    // comparison.
    EXPECT_EQ(host::ParseHostOptions({c.word}, o).value_or("(none)"), c.message) << c.word;
  }
}

// What a person gave is quoted with its control characters, and bytes
// that are no UTF-8 character, escaped: a message stays one line and sends
// a terminal no escape sequence; other characters stand as they are.
TEST(HostOptions, MessagesQuoteControlCharactersEscaped) {
  // The bytes c3 a9 form a valid character and stay. The bytes c2 9b are valid UTF-8 too, but
  // encode a control character, so both are escaped; ff and c0 af are not valid UTF-8. Literals
  // are split before "31m" because a hex escape would otherwise take in the digits after it. In
  // the longest case the two dashes and 1022 letters make up the 1024 bytes quoted.
  const struct {
    std::string word;
    std::string message;
  } cases[] = {
      {"--display=a\nb", "bad value 'a\\nb' for --display: expected window, terminal or none"},
      {"--speed=\x1b[2J\r\t",
       "bad value '\\x1b[2J\\r\\t' for --speed: expected a percentage "
       "from 1 to 100000"},
      {"--record=caf\xc3\xa9\x7f.png",
       "bad value 'caf\xc3\xa9\\x7f.png' for --record: expected a file name ending in .gif, "
       ".mp4, .webm or .mkv"},
      {"--seed=\xc2\x9b"
       "31m\xff\xc0\xaf",
       "bad value '\\xc2\\x9b"
       "31m\\xff\\xc0\\xaf' for --seed: expected a whole number from 0 "
       "to 4294967295"},
      {"--keys=1,\x07", "bad value '1,\\x07' for --keys: expected times in seconds, T[,T...]"},
      {"--colo\x1b[31mur=1",
       "unknown option --colo\\x1b[31mur (see --help; -- passes what follows to the program)"},
      {"--dispaly\n", "unknown option --dispaly\\n; did you mean --display?"},
      // A name of megabytes is quoted by its first kilobyte and its length.
      {"--" + std::string(5'000'000, 'x') + "=1",
       "unknown option --" + std::string(1022, 'x') +
           "... (5000002 bytes) (see --help; -- passes what follows to the program)"},
  };
  for (const auto& c : cases) {
    host::HostOptions o;
    EXPECT_EQ(host::ParseHostOptions({c.word}, o).value_or("(none)"), c.message)
        << c.message.substr(0, 80);
  }
}

// The recording's format is its name's ending, in either case; a video
// size only goes with a video.
TEST(HostOptions, RecordingFormatFromTheEndingAndVideoSize) {
  // The expected ending is lower case even for Run.GIF, and the dot in the folder name b.c is not
  // taken for an ending. A size is accepted with .mp4 and .webm, but refused with .gif, with .mkv
  // and without a recording.
  const struct {
    std::vector<std::string> args;
    bool good;
    const char* ending;
  } cases[] = {
      {{"--record=run.gif"}, true, ".gif"},
      {{"--record=a/b.c/Run.GIF"}, true, ".gif"},
      {{"--record=run.mp4"}, true, ".mp4"},
      {{"--record=run.webm", "--record-size=960x720"}, true, ".webm"},
      {{"--record=run.MKV"}, true, ".mkv"},
      {{"--record=run.MP4", "--record-size=1920x1080"}, true, ".mp4"},
      {{"--record=run.gif", "--record-size=640x480"}, false, ""},
      {{"--record=run.mkv", "--record-size=640x480"}, false, ""},
      {{"--record-size=640x480"}, false, ""},
  };
  for (const auto& c : cases) {
    host::HostOptions o;
    const auto error = host::ParseHostOptions(c.args, o);
    EXPECT_EQ(!error, c.good) << c.args.front() << (error ? ": " + *error : "");
    if (!error) {
      // The format is a pointer, so the test stops here if it was not set, before the next line
      // follows it.
      ASSERT_NE(o.recordFormat, nullptr) << c.args.front();
      EXPECT_EQ(o.recordFormat->ending, c.ending) << c.args.front();
    }
  }
  host::HostOptions o;
  ASSERT_FALSE(host::ParseHostOptions({"--record=run.webm", "--record-size=320x240"}, o));
  ASSERT_TRUE(o.recordSize);
  EXPECT_EQ(o.recordSize->width, 320);
  EXPECT_EQ(o.recordSize->height, 240);
}

// Times written for a replay read back as the same nanoseconds.
TEST(HostOptions, SecondsTextReadsBackAsTheSameTime) {
  // Trailing zeros and a bare point are left out, while zeros inside the fraction stay:
  // 6'005'000'000 is "6.005". The last case takes its text from SecondsText itself, so it checks
  // only the round trip, and that the longest run is itself still accepted.
  const struct {
    std::int64_t time;
    std::string text;
  } cases[] = {
      {0, "0"},
      {1, "0.000000001"},
      {10'500'000'000, "10.5"},
      {6'050'000'000, "6.05"},
      {6'005'000'000, "6.005"},
      {3'141'592'653, "3.141592653"},
      {12'000'000'000, "12"},
      {pc::kLongestRun, host::SecondsText(pc::kLongestRun)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::SecondsText(c.time), c.text);
    host::HostOptions o;
    ASSERT_FALSE(host::ParseHostOptions({"--keys=" + c.text}, o)) << c.text;
    EXPECT_EQ(o.run.keys, std::vector<std::int64_t>{c.time}) << c.text;
  }
}

TEST(HostOptions, TimedSnapshotsNeedAFolder) {
  host::HostOptions o;
  // The value f1 is good in itself; the error comes from the absent --snapshot-dir.
  EXPECT_TRUE(host::ParseHostOptions({"--snapshot-at=f1"}, o).has_value());
}

// Each host option is declared once, in the options' table, which makes
// --help; the README's table and the manual pages' host section describe
// them in words, and must name the same options, no more and no fewer.
std::set<std::string> OptionsNamed(const std::string& text, const std::regex& entry,
                                   const std::regex& option) {
  std::set<std::string> names;
  std::istringstream lines(text);
  std::string line;
  std::string before;
  while (std::getline(lines, line)) {
    // The previous line is joined on so that a pattern can ask for the start of a line with "\n",
    // or span two lines as a .TP and its tag do. For the first line the previous one is empty, and
    // the newline is still there to match.
    if (std::regex_search(before + "\n" + line, entry)) {
      for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
        // Group 1 is the bare option name. Roff writes a hyphen as "\-", so "\-\-dos\-dir" becomes
        // "--dos-dir"; README names pass through unchanged. The set drops repeats.
        names.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
      }
    }
    before = line;
  }
  return names;
}

TEST(HostOptions, TheReadmeAndTheManualPagesNameEveryOptionOfTheTable) {
  const std::vector<std::string_view> table = host::HostOptionNames();
  // As sets, the names compare without regard to their order in the table or the documents.
  const std::set<std::string> names(table.begin(), table.end());
  const std::string readme = testsupport::ReadFile(LOADERS_SOURCE_DIR "/README.md");
  const std::string roff = testsupport::ReadFile(LOADERS_SOURCE_DIR "/share/host.roff");
  // README: the first cell of each row of the table; roff: each .TP tag.
  EXPECT_EQ(OptionsNamed(readme, std::regex(R"(\n\| `--)"), std::regex(R"(`(--[a-z-]+))")), names);
  // The name must end in a letter, so a backslash or hyphen right after it is not taken as part of
  // it.
  EXPECT_EQ(OptionsNamed(roff, std::regex(R"(\.TP\n\.B[IR]? \\-)"),
                         std::regex(R"((\\-\\-[a-z\\-]*[a-z]))")),
            names);
  for (const std::string_view name : table) {
    // The two spaces tie the match to an indented entry of the usage text, so a name quoted after
    // a single space does not count.
    EXPECT_NE(host::HostUsage().find("  " + std::string(name)), std::string::npos) << name;
  }
}

}  // namespace
