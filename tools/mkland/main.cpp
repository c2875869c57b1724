// mkland: writes a height map for `landscape` (LANDSCAP.DTA, 320x200
// bytes), either a fractal landscape or a converted height picture.
#include <unistd.h>

#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "common/nearest_name.h"
#include "tools/mkland/map_file.h"
#include "tools/mkland/picture.h"
#include "tools/mkland/resample.h"
#include "tools/mkland/terrain.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: mkland [--seed=N] [--roughness=R] [--from=FILE] [--force] [-o FILE]\n"
    "Writes a 320x200 height map for landscape (64000 bytes, no header).\n"
    "\n"
    "  --seed=N       seed of the fractal landscape, 0..4294967295 (default 1);\n"
    "                 the same seed and roughness give the same file\n"
    "  --roughness=R  0..1 (default 0.55): how much of the relief is kept as the\n"
    "                 scale halves; low values give smooth hills, 1 gives noise\n"
    "  --from=FILE    convert a height picture instead (PNG greyscale or colour,\n"
    "                 PGM P2 or P5; up to 67108864 pixels, as 8192x8192, and\n"
    "                 1000000 a side; a file or a pipe, - for standard input):\n"
    "                 black is the lowest ground, white the highest. Grey samples\n"
    "                 are heights by value at any depth (8 and 16 bits give the\n"
    "                 same map, a gamma changes nothing); colour counts by its\n"
    "                 luminance\n"
    "  --force        replace the output file if it exists (a regular file only)\n"
    "  -o FILE        the output file (default LANDSCAP.DTA in the current folder);\n"
    "                 - for standard output (a file or a pipe, not a terminal)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 written, 1 the input or output failed, 2 a bad option.\n";

struct Options {
  std::uint32_t seed = mkland::kDefaultSeed;
  double roughness = mkland::kDefaultRoughness;
  bool fractalOptions = false;  // --seed or --roughness given
  std::string from;
  bool force = false;
  std::string output = "LANDSCAP.DTA";  // "-": standard output
  bool help = false;
  bool version = false;
};

constexpr std::string_view kStandardOutput = "-";

// The options' names, for the nearest to a misspelt one.
constexpr std::array<std::string_view, 7> kOptionNames = {
    "--seed", "--roughness", "--from", "--force", "-o", "--help", "--version"};

// "unknown option '--sed=1'; did you mean --seed?", when one is near.
std::string UnknownOption(std::string_view arg) {
  std::string message = "unknown option '" + std::string(arg) + "'";
  if (!arg.starts_with("-")) return message;
  const std::string_view nearest = common::NearestName(arg.substr(0, arg.find('=')), kOptionNames);
  if (nearest.empty()) return message;
  return message + "; did you mean " + std::string(nearest) + "?";
}

// A whole decimal number, nothing before or after it.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [at, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && at == end && !text.empty();
}

// Returns an error message, or nullopt when the command line is good.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string_view name) { return arg.substr(name.size()); };
    if (arg.starts_with("--seed=")) {
      if (!ParseNumber(value("--seed="), options.seed))
        return "bad seed '" + std::string(arg) + "'";
      options.fractalOptions = true;
    } else if (arg.starts_with("--roughness=")) {
      double r = 0;
      if (!ParseNumber(value("--roughness="), r) || !(r >= 0.0 && r <= 1.0)) {
        return "bad roughness '" + std::string(arg) + "' (a number from 0 to 1)";
      }
      options.roughness = r;
      options.fractalOptions = true;
    } else if (arg.starts_with("--from=")) {
      options.from = value("--from=");
      if (options.from.empty()) return "--from needs a file name";
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "-o") {
      if (++i == argc || argv[i][0] == '\0') return "-o needs a file name";
      options.output = argv[i];
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      return UnknownOption(arg);
    }
  }
  if (options.fractalOptions && !options.from.empty()) {
    return "--seed and --roughness make a fractal landscape; they do not go with --from";
  }
  return std::nullopt;
}

// The map as asked for; nullopt and `error` set when the picture fails.
std::optional<mkland::HeightMap> MakeMap(const Options& options, std::string& error) {
  if (options.from.empty()) return mkland::MakeTerrain(options.seed, options.roughness);
  mkland::Resampler resampler;
  if (!mkland::ReadPicture(options.from, resampler, error)) return std::nullopt;
  return resampler.Map();
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "mkland: %s\n", message.c_str());
  return status;
}

// mkland itself: the exit status.
int Run(int argc, char** argv) {
  Options options;
  if (const std::optional<std::string> bad = ParseOptions(argc, argv, options)) {
    return Fail(*bad + " (see mkland --help)", 2);
  }
  if (options.help || options.version) {
    const std::string text =
        options.help ? std::string(kUsage) : std::string("mkland ") + PROJECT_VERSION + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write standard output", 1);
  }
  // A file past the size limit (ulimit -f) is then a write that fails
  // with EFBIG, reported as any other, rather than the end of mkland.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string error;
  const bool toStandardOutput = options.output == kStandardOutput;
  // Checked first too, so that a long conversion does not end in a refusal.
  // A map's bytes would only garble a terminal.
  if (toStandardOutput && ::isatty(STDOUT_FILENO)) {
    return Fail("standard output is a terminal: -o - writes the map to a file or a pipe", 1);
  }
  if (!toStandardOutput && !mkland::MayWrite(options.output, options.force, error)) {
    return Fail(error, 1);
  }
  const std::optional<mkland::HeightMap> map = MakeMap(options, error);
  const bool written =
      map && (toStandardOutput ? mkland::WriteStandardOutput(*map, error)
                               : mkland::WriteFile(options.output, *map, options.force, error));
  return written ? 0 : Fail(error, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Pictures are refused by their size before anything is kept, so this
  // is the machine short of memory for a row or the map.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory", 1);
  }
}
