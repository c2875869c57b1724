// mkland as a person runs it: options, the output file, and height
// pictures turned into maps.
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/png.h"
#include "tests/support/process.h"
#include "tools/mkland/heightmap.h"

namespace mkland {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

// A raw PGM of 8-bit (maxValue < 256) or 16-bit samples.
Bytes Pgm(int width, int height, int maxValue, const std::vector<int>& samples) {
  const std::string header = "P5\n# made by the test\n" + std::to_string(width) + " " +
                             std::to_string(height) + "\n" + std::to_string(maxValue) + "\n";
  Bytes bytes(header.begin(), header.end());
  for (const int v : samples) {
    if (maxValue > 255) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  return bytes;
}

// A PNG written by libpng: `format` PNG_FORMAT_GRAY or PNG_FORMAT_RGB.
void WritePngFile(const fs::path& path, int width, int height, png_uint_32 format,
                  const Bytes& pixels) {
  ASSERT_TRUE(testsupport::WritePng(path, width, height, format, pixels)) << path;
}

class MklandTest : public testing::Test {
 protected:
  // A folder of the test's own, removed with it (a parameterised test's
  // name holds a '/', which made a folder inside one that stayed behind).
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  // Runs mkland in the test's folder; its standard output and error are
  // kept in out_ and err_.
  int Run(const std::string& arguments) {
    const testsupport::Result result = testsupport::Run(MKLAND_PROGRAM " " + arguments, dir_);
    out_ = result.out;
    err_ = result.err;
    return result.status;
  }

  // Converts picture file `name` and returns the map (empty on failure).
  Bytes Convert(const std::string& name) {
    fs::remove(dir_ / "map.dta");
    if (Run("--from=" + name + " -o map.dta") != 0) {
      ADD_FAILURE() << err_;
      return {};
    }
    return ReadBytes(dir_ / "map.dta");
  }

  testsupport::TempDir folder_;
  const fs::path& dir_ = folder_.path();
  std::string out_;
  std::string err_;
};

TEST_F(MklandTest, WritesLandscapDtaHere) {
  ASSERT_EQ(Run(""), 0) << err_;
  EXPECT_EQ(ReadBytes(dir_ / "LANDSCAP.DTA").size(), kMapSize);
  EXPECT_EQ(err_, "");
}

TEST_F(MklandTest, SameSeedSameFileOtherSeedOtherFile) {
  ASSERT_EQ(Run("--seed=9 -o a.dta"), 0);
  ASSERT_EQ(Run("--seed=9 --roughness=0.55 -o b.dta"), 0);
  ASSERT_EQ(Run("--seed=10 -o c.dta"), 0);
  ASSERT_EQ(Run("-o d.dta"), 0);
  ASSERT_EQ(Run("--seed=1 -o e.dta"), 0);
  EXPECT_EQ(ReadBytes(dir_ / "a.dta"), ReadBytes(dir_ / "b.dta"));
  EXPECT_NE(ReadBytes(dir_ / "a.dta"), ReadBytes(dir_ / "c.dta"));
  EXPECT_EQ(ReadBytes(dir_ / "d.dta"), ReadBytes(dir_ / "e.dta"));  // the default seed is 1
}

TEST_F(MklandTest, NeverOverwritesWithoutForce) {
  WriteText(dir_ / "LANDSCAP.DTA", "mine");
  EXPECT_EQ(Run(""), 1);
  EXPECT_NE(err_.find("LANDSCAP.DTA already exists"), std::string::npos) << err_;
  EXPECT_EQ(ReadBytes(dir_ / "LANDSCAP.DTA"), Bytes({'m', 'i', 'n', 'e'}));

  WriteBytes(dir_ / "up.pgm", Pgm(1, 1, 255, {7}));
  EXPECT_EQ(Run("--from=up.pgm"), 1);
  EXPECT_EQ(ReadBytes(dir_ / "LANDSCAP.DTA").size(), 4u);

  ASSERT_EQ(Run("--force --from=up.pgm"), 0) << err_;
  EXPECT_EQ(ReadBytes(dir_ / "LANDSCAP.DTA"), Bytes(kMapSize, 7));
}

// The map goes into a new file that takes the name: a replaced map keeps
// its permissions, a new one has what the umask leaves of rw-rw-rw-.
TEST_F(MklandTest, ForceReplacesAFileKeepingItsPermissions) {
  WriteText(dir_ / "old.dta", "old");
  fs::permissions(dir_ / "old.dta",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(Run("--force -o old.dta"), 0) << err_;
  EXPECT_EQ(ReadBytes(dir_ / "old.dta").size(), kMapSize);
  EXPECT_EQ(fs::status(dir_ / "old.dta").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_EQ(Run("-o new.dta"), 0) << err_;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(dir_ / "new.dta").permissions(), static_cast<fs::perms>(0666 & ~mask));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// What is at the output name before a write that fails.
enum class Before { kNothing, kOldMap, kFolder, kLink, kDevice };

struct WriteFailure {
  const char* name;
  Before before;
  const char* shell;    // run first in the same shell
  const char* options;  // before -o
  const char* message;  // after "mkland: OUTPUT"
};
void PrintTo(const WriteFailure& c, std::ostream* out) { *out << c.name; }

class WriteFailureTest : public MklandTest, public testing::WithParamInterface<WriteFailure> {
 protected:
  // The full device: /dev/full for a user, who cannot remove it anyway; a
  // node of its own for root, so that a fault could cost only that node.
  fs::path Device() {
    if (::geteuid() != 0) return "/dev/full";
    const fs::path node = dir_ / "full";
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) return "/dev/full";
    return node;
  }
};

TEST_P(WriteFailureTest, RefusedOrFailedAndNothingLost) {
  const WriteFailure& failure = GetParam();
  fs::path output = dir_ / "out.dta";
  switch (failure.before) {
    case Before::kNothing:
      break;
    case Before::kOldMap:
      WriteText(output, "old");
      break;
    case Before::kFolder:
      fs::create_directory(output);
      break;
    case Before::kLink:
      WriteText(dir_ / "old.dta", "old");
      fs::create_symlink("old.dta", output);
      break;
    case Before::kDevice:
      output = Device();
      break;
  }
  const auto entries = [&] {
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) names.push_back(entry);
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<fs::path> before = entries();
  const testsupport::Result result =
      testsupport::Run(std::string(failure.shell) + " " MKLAND_PROGRAM " " + failure.options +
                           " -o " + testsupport::Quote(output.string()),
                       dir_);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("mkland: " + output.string() + failure.message), std::string::npos)
      << result.err;
  EXPECT_EQ(entries(), before);  // nothing left behind
  switch (failure.before) {
    case Before::kNothing:
      EXPECT_FALSE(fs::exists(output));
      break;
    case Before::kOldMap:
    case Before::kLink:
      EXPECT_EQ(ReadBytes(output), Bytes({'o', 'l', 'd'}));
      EXPECT_EQ(fs::is_symlink(output), failure.before == Before::kLink);
      break;
    case Before::kFolder:
      EXPECT_TRUE(fs::is_directory(output));
      break;
    case Before::kDevice:
      EXPECT_TRUE(fs::is_character_file(output));
      break;
  }
}

// ulimit -f 10 stops a file at 10 KB: the disk is full for the map.
INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteFailureTest,
    testing::Values(
        WriteFailure{"old_map", Before::kOldMap, "", "", " already exists (--force overwrites it)"},
        WriteFailure{"device", Before::kDevice, "", "",
                     " is not a regular file (mkland writes over files only)"},
        WriteFailure{"device_forced", Before::kDevice, "", "--force",
                     " is not a regular file (mkland writes over files only)"},
        WriteFailure{"folder", Before::kFolder, "", "", " is a folder (-o names the map's file)"},
        WriteFailure{"folder_forced", Before::kFolder, "", "--force",
                     " is a folder (-o names the map's file)"},
        WriteFailure{"link", Before::kLink, "", "",
                     " is not a regular file (mkland writes over files only)"},
        WriteFailure{"link_forced", Before::kLink, "", "--force",
                     " is not a regular file (mkland writes over files only)"},
        WriteFailure{"full_disk", Before::kNothing, "ulimit -f 10;", "",
                     ": cannot write: File too large"},
        WriteFailure{"full_disk_forced", Before::kOldMap, "ulimit -f 10;", "--force",
                     ": cannot write: File too large"}),
    [](const testing::TestParamInfo<WriteFailure>& param) { return param.param.name; });

TEST_F(MklandTest, HelpListsTheOptions) {
  ASSERT_EQ(Run("--help"), 0);
  for (const char* option :
       {"--seed=N", "--roughness=R", "--from=FILE", "- for standard input", "--force", "-o FILE",
        "LANDSCAP.DTA", "- for standard output", "--version"}) {
    EXPECT_NE(out_.find(option), std::string::npos) << option;
  }
  EXPECT_FALSE(fs::exists(dir_ / "LANDSCAP.DTA"));
}

TEST_F(MklandTest, VersionSaysTheVersion) {
  ASSERT_EQ(Run("--version"), 0);
  EXPECT_EQ(out_, "mkland " PROJECT_VERSION "\n");
  EXPECT_EQ(err_, "");
  EXPECT_FALSE(fs::exists(dir_ / "LANDSCAP.DTA"));
}

// A misspelt option names the nearest one, as the programs' options do;
// a word near none gets no guess.
TEST_F(MklandTest, MisspeltOptionsNameTheNearestOne) {
  const struct {
    const char* arguments;
    const char* said;
  } cases[] = {
      {"--sed=1", "mkland: unknown option '--sed=1'; did you mean --seed? (see mkland --help)\n"},
      {"--rougness=0.5",
       "mkland: unknown option '--rougness=0.5'; did you mean --roughness? (see mkland --help)\n"},
      {"--forse", "mkland: unknown option '--forse'; did you mean --force? (see mkland --help)\n"},
      {"--FROM=x.pgm",
       "mkland: unknown option '--FROM=x.pgm'; did you mean --from? (see mkland --help)\n"},
      {"--verison",
       "mkland: unknown option '--verison'; did you mean --version? (see mkland --help)\n"},
      {"--frobnicate", "mkland: unknown option '--frobnicate' (see mkland --help)\n"},
      {"extra", "mkland: unknown option 'extra' (see mkland --help)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), 2) << c.arguments;
    EXPECT_EQ(err_, c.said);
    EXPECT_FALSE(fs::exists(dir_ / "LANDSCAP.DTA")) << c.arguments;
  }
}

// -o - writes the map to standard output, the same bytes as to a file,
// and makes no file; a picture read from standard input goes through too.
TEST_F(MklandTest, DashWritesTheMapToStandardOutput) {
  ASSERT_EQ(Run("--seed=7 -o map.dta"), 0) << err_;
  ASSERT_EQ(Run("--seed=7 -o -"), 0) << err_;
  EXPECT_EQ(Bytes(out_.begin(), out_.end()), ReadBytes(dir_ / "map.dta"));
  EXPECT_EQ(err_, "");
  EXPECT_FALSE(fs::exists(dir_ / "-"));

  WriteBytes(dir_ / "up.pgm", Pgm(1, 1, 255, {9}));
  const testsupport::Result piped = testsupport::Run(
      "cat up.pgm | " MKLAND_PROGRAM " --from=- -o - | od -An -tu1 -v | sort -u", dir_);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.find_first_not_of(" 9\n"), std::string::npos) << piped.out;  // every height 9
  EXPECT_FALSE(fs::exists(dir_ / "-"));
}

// A standard output that cannot take the map is said as a file's write.
TEST_F(MklandTest, DashToAFullDeviceFails) {
  const testsupport::Result result = testsupport::Run(MKLAND_PROGRAM " -o - > /dev/full", dir_);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "mkland: standard output: cannot write: No space left on device\n");
}

// The map's bytes would garble a terminal: -o - there is refused, the
// terminal given only the reason.
TEST_F(MklandTest, DashToATerminalIsRefused) {
  testsupport::Command command;
  command.argv = {MKLAND_PROGRAM, "-o", "-"};
  command.folder = dir_.string();
  int terminal = -1;
  const pid_t child = testsupport::SpawnInTerminal(command, 80, 25, terminal);
  ASSERT_GT(child, 0);
  // What it writes, until the terminal's end (it has ended) or 10 s.
  std::string shown;
  char buffer[4096];
  pollfd ready{terminal, POLLIN, 0};
  for (ssize_t count = 1; count > 0 && ::poll(&ready, 1, 10'000) > 0;) {
    count = ::read(terminal, buffer, sizeof buffer);
    if (count > 0) shown.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(terminal);
  const std::optional<testsupport::Ended> ended = testsupport::Wait(child, 10);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->status, 1);
  EXPECT_EQ(shown,
            "mkland: standard output is a terminal: -o - writes the map to a file or a pipe\r\n");
}

class BadOptionTest : public MklandTest, public testing::WithParamInterface<const char*> {};

TEST_P(BadOptionTest, RefusedWithStatus2AndNoFile) {
  WriteBytes(dir_ / "up.pgm", Pgm(1, 1, 255, {7}));
  EXPECT_EQ(Run(GetParam()), 2);
  EXPECT_NE(err_.find("mkland: "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "LANDSCAP.DTA"));
}

INSTANTIATE_TEST_SUITE_P(Options, BadOptionTest,
                         testing::Values("--seed=", "--seed=x", "--seed=-1", "--seed=4294967296",
                                         "--seed=1x", "--roughness=1.5", "--roughness=-0.1",
                                         "--roughness=nan", "--from=", "-o", "--bogus", "extra",
                                         "--seed=3 --from=up.pgm"));

// The picture's own size passes through untouched.
TEST_F(MklandTest, FromPngOfTheMapSizeIsExact) {
  Bytes grey(kMapSize);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 7 % 256);
  WritePngFile(dir_ / "grey.png", kMapWidth, kMapHeight, PNG_FORMAT_GRAY, grey);
  EXPECT_EQ(Convert("grey.png"), grey);
}

// Colour becomes its brightness: grey colours keep their value.
TEST_F(MklandTest, FromColourPng) {
  const Bytes rgb = {0, 0, 0, 255, 255, 255, 128, 128, 128, 64, 64, 64};
  WritePngFile(dir_ / "colour.png", 2, 2, PNG_FORMAT_RGB, rgb);
  const Bytes map = Convert("colour.png");
  ASSERT_EQ(map.size(), kMapSize);
  EXPECT_EQ(map[0], 0);                                    // black corner
  EXPECT_EQ(map[kMapWidth - 1], 255);                      // white corner
  EXPECT_NEAR(map[(kMapHeight - 1) * kMapWidth], 128, 1);  // grey 128 corner
  EXPECT_NEAR(map[kMapSize - 1], 64, 1);
}

// Shrinking averages areas: every 2x2 block of a 640x400 picture gives the
// rounded mean of its four samples, and 1.5 : 1 averages fractional areas.
TEST_F(MklandTest, FromLargerPgmAveragesAreas) {
  std::vector<int> samples;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) samples.push_back((x % 2) * 100 + (y % 2) * 11 + x / 8);
  }
  WriteBytes(dir_ / "big.pgm", Pgm(640, 400, 255, samples));
  const Bytes map = Convert("big.pgm");
  ASSERT_EQ(map.size(), kMapSize);
  for (int x = 0; x < kMapWidth; ++x) {
    // (0 + 100 + 11 + 111) / 4 + x / 4 = 55.5 + x / 4, rounded up
    EXPECT_EQ(map[static_cast<std::size_t>(57 * kMapWidth + x)], 56 + x / 4) << x;
  }

  // 480 columns to 320: map column i covers picture columns 1.5 i .. 1.5 i + 1.5.
  samples.clear();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 480; ++x) samples.push_back(x % 3 * 90);
  }
  WriteBytes(dir_ / "wide.pgm", Pgm(480, 200, 255, samples));
  const Bytes wide = Convert("wide.pgm");
  ASSERT_EQ(wide.size(), kMapSize);
  for (std::size_t i = 0; i < kMapSize; i += 2) {
    ASSERT_EQ(wide[i], 30);       // (0 + 90 / 2) / 1.5
    ASSERT_EQ(wide[i + 1], 150);  // (90 / 2 + 180) / 1.5
  }
}

// Enlarging interpolates between sample centres and holds the edges.
TEST_F(MklandTest, FromSmallerPgmInterpolates) {
  WriteText(dir_ / "tiny.pgm", "P2\n# two samples across, one down\n2 1\n1000\n0 1000\n");
  const Bytes map = Convert("tiny.pgm");
  ASSERT_EQ(map.size(), kMapSize);
  for (int y : {0, 199}) {
    const std::uint8_t* row = &map[static_cast<std::size_t>(y * kMapWidth)];
    EXPECT_EQ(row[0], 0);
    // Map column i lies at picture position (i + 0.5) / 160 - 0.5.
    EXPECT_EQ(row[79], 0);  // left of the first sample's centre
    EXPECT_EQ(row[80], 1);
    EXPECT_EQ(row[160], 128);
    EXPECT_EQ(row[200], 192);
    EXPECT_EQ(row[239], 254);
    EXPECT_EQ(row[240], 255);  // right of the second sample's centre
    EXPECT_EQ(row[319], 255);
    for (int x = 1; x < kMapWidth; ++x) EXPECT_LE(row[x - 1], row[x]);
  }
}

TEST_F(MklandTest, FromSixteenBitPgm) {
  WriteBytes(dir_ / "deep.pgm", Pgm(1, 2, 65535, {65535, 32896}));
  const Bytes map = Convert("deep.pgm");
  ASSERT_EQ(map.size(), kMapSize);
  EXPECT_EQ(map[0], 255);
  EXPECT_EQ(map[kMapSize - 1], 128);
}

struct BadPicture {
  const char* name;
  std::string contents;  // empty: no file at all
  const char* message;
  std::uintmax_t sparseSize = 0;  // else a file of this many zero bytes, made sparse
};
void PrintTo(const BadPicture& c, std::ostream* out) { *out << c.name; }

class BadPictureTest : public MklandTest, public testing::WithParamInterface<BadPicture> {};

TEST_P(BadPictureTest, ClearMessageAndNoOutput) {
  const BadPicture& bad = GetParam();
  if (!bad.contents.empty()) WriteText(dir_ / bad.name, bad.contents);
  if (bad.sparseSize != 0) {
    WriteText(dir_ / bad.name, "");
    fs::resize_file(dir_ / bad.name, bad.sparseSize);
  }
  WriteText(dir_ / "old.dta", "old");
  EXPECT_EQ(Run(std::string("--from=") + bad.name + " -o new.dta"), 1);
  EXPECT_EQ(Run(std::string("--from=") + bad.name + " --force -o old.dta"), 1);
  EXPECT_NE(err_.find(std::string("mkland: ") + bad.name + ": " + bad.message), std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(dir_ / "new.dta"));
  EXPECT_EQ(ReadBytes(dir_ / "old.dta"), Bytes({'o', 'l', 'd'}));
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG chunk with its CRC-32 (of type and data); `length` is what its
// header declares, the data's own by default.
std::string Chunk(const std::string& type, const std::string& data, std::int64_t length = -1) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : type + data) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  const auto declared = static_cast<std::uint32_t>(length < 0 ? data.size() : length);
  return BigEndian(declared) + type + data + BigEndian(~crc);
}

// The signature and the header of a PNG picture of 8-bit grey.
std::string PngStart(std::uint32_t width, std::uint32_t height) {
  return kPngSignature +
         Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\0\0\0\0", 5));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadPictureTest,
    testing::Values(
        BadPicture{"missing.pgm", "", "cannot read: No such file"},
        BadPicture{"notes.txt", "just words\n", "not a PNG or PGM picture"},
        BadPicture{"empty.pgm", std::string(1, '\0'), "not a PNG or PGM picture"},
        BadPicture{"flat.pgm", "P5 0 10 255\n", "the picture has no pixels"},
        BadPicture{"short.pgm", "P5 4 4 255\nabc", "damaged PGM picture"},
        BadPicture{"high.pgm", "P2 2 1 9\n3 10\n", "damaged PGM picture"},
        BadPicture{"header.pgm", "P2 2\n", "damaged PGM picture"},
        BadPicture{"cut.png", kPngSignature + "junk", "damaged PNG picture"},
        // Chunks that claim 2 GB: skipped, not allocated.
        BadPicture{"text.png", PngStart(1, 1) + Chunk("tEXt", "ab", 0x7fffffff),
                   "damaged PNG picture"},
        BadPicture{"ztext.png", PngStart(1, 1) + Chunk("zTXt", "ab", 0x7fffffff),
                   "damaged PNG picture"},
        BadPicture{"itext.png", PngStart(1, 1) + Chunk("iTXt", "ab", 0x7fffffff),
                   "damaged PNG picture"},
        BadPicture{"palettes.png", PngStart(1, 1) + Chunk("sPLT", "ab", 0x7fffffff),
                   "damaged PNG picture"},
        // Sizes refused from the header, before anything is read.
        BadPicture{"giant.png", PngStart(65536, 65536), "picture too large (65536x65536)"},
        BadPicture{"wide.png", PngStart(1000001, 1), "picture too large (1000001x1)"},
        // Sizes whose product wraps in 32 and 64 bits.
        BadPicture{"wrapped.pgm", "P2 2147549185 4294836226 255 1 2 3 4",
                   "picture too large (2147549185x4294836226)"},
        BadPicture{"wrapped16.pgm", "P5 2147549185 4294836226 65535\n1234",
                   "picture too large (2147549185x4294836226)"},
        BadPicture{"huge.pgm", "P5 4294967296 1 255\n", "damaged PGM picture (bad header)"},
        BadPicture{"over.pgm", "P2 1 1 9 99999999999999999999\n",
                   "damaged PGM picture (a sample above its maximum 9)"},
        // Judged by its first bytes, not read to its end.
        BadPicture{"sparse.bin", "", "not a PNG or PGM picture", std::uintmax_t{1} << 30},
        // A device never ends; it is refused before it is opened.
        BadPicture{"/dev/zero", "", "cannot read: not a regular file or a pipe"}),
    [](const testing::TestParamInfo<BadPicture>& param) {
      std::string name = param.param.name;
      name = name.substr(0, name.find('.'));
      std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
      return name;
    });

// A picture through a pipe is read as it comes.
TEST_F(MklandTest, FromPipe) {
  WriteBytes(dir_ / "up.pgm", Pgm(2, 1, 255, {10, 20}));
  const testsupport::Result result =
      testsupport::Run("cat up.pgm | " MKLAND_PROGRAM " --from=/dev/stdin -o map.dta", dir_);
  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes map = ReadBytes(dir_ / "map.dta");
  ASSERT_EQ(map.size(), kMapSize);
  EXPECT_EQ(map[0], 10);
  EXPECT_EQ(map[kMapSize - 1], 20);
}

// --from=- reads standard input, a pipe or a file; anything else is
// refused as a named file is. A header past the size limit is refused
// before its samples, which here never end.
struct StandardInput {
  const char* name;
  const char* command;  // "%s" for mkland --from=- -o map.dta
  int status;
  const char* said;  // all that mkland writes on standard error
};

void PrintTo(const StandardInput& input, std::ostream* out) { *out << input.name; }

class StandardInputTest : public MklandTest, public testing::WithParamInterface<StandardInput> {};

TEST_P(StandardInputTest, ReadAsAFileIs) {
  const StandardInput& input = GetParam();
  WriteBytes(dir_ / "up.pgm", Pgm(2, 1, 255, {10, 20}));
  std::string command = input.command;
  command.replace(command.find("%s"), 2, MKLAND_PROGRAM " --from=- -o map.dta");
  const testsupport::Result result = testsupport::Run(command, dir_);
  EXPECT_EQ(result.status, input.status);
  EXPECT_EQ(result.err, input.said);
  if (input.status != 0) {
    EXPECT_FALSE(fs::exists(dir_ / "map.dta"));
    return;
  }
  const Bytes map = ReadBytes(dir_ / "map.dta");
  ASSERT_EQ(map.size(), kMapSize);
  EXPECT_EQ(map[0], 10);
  EXPECT_EQ(map[kMapSize - 1], 20);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StandardInputTest,
    testing::Values(StandardInput{"pipe", "cat up.pgm | %s", 0, ""},
                    StandardInput{"file", "%s < up.pgm", 0, ""},
                    StandardInput{
                        "device", "%s < /dev/null", 1,
                        "mkland: standard input: cannot read: not a regular file or a pipe\n"},
                    StandardInput{"plain_rows_without_end",
                                  "( printf 'P2\\n4294967295 1\\n255\\n'; yes 0 ) | %s", 1,
                                  "mkland: standard input: picture too large (4294967295x1)\n"},
                    StandardInput{"raw_zeros_without_end",
                                  "( printf 'P5\\n8193 8192\\n255\\n'; cat /dev/zero ) | %s", 1,
                                  "mkland: standard input: picture too large (8193x8192)\n"}),
    [](const testing::TestParamInfo<StandardInput>& param) {
      return std::string(param.param.name);
    });

// --roughness takes 0..1 as --help says, the ends too.
class RoughnessTest : public MklandTest,
                      public testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(RoughnessTest, ZeroToOneAccepted) {
  const auto& [roughness, status] = GetParam();
  EXPECT_EQ(Run(std::string("--roughness=") + roughness), status) << err_;
  EXPECT_EQ(fs::exists(dir_ / "LANDSCAP.DTA"), status == 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, RoughnessTest,
                         testing::Values(std::pair("0", 0), std::pair("1", 0), std::pair("1.0", 0),
                                         std::pair("1.000001", 2), std::pair("-0.000001", 2)),
                         [](const testing::TestParamInfo<RoughnessTest::ParamType>& param) {
                           std::string name = param.param.first;
                           std::replace(name.begin(), name.end(), '.', '_');
                           std::replace(name.begin(), name.end(), '-', 'm');
                           return name;
                         });

// A picture much taller than the map: every map row is the mean of the
// picture rows it covers, however many there are.
TEST_F(MklandTest, FromTallPgm) {
  constexpr int kRowsPerMapRow = 500;
  std::vector<int> samples;
  for (int y = 0; y < kMapHeight * kRowsPerMapRow; ++y) {
    samples.push_back(y / kRowsPerMapRow + (y % 2 == 0 ? 50 : 40));
  }
  WriteBytes(dir_ / "tall.pgm", Pgm(1, kMapHeight * kRowsPerMapRow, 255, samples));
  const Bytes map = Convert("tall.pgm");
  ASSERT_EQ(map.size(), kMapSize);
  for (int y = 0; y < kMapHeight; ++y) {
    ASSERT_EQ(map[static_cast<std::size_t>(y * kMapWidth)], y + 45) << y;
    ASSERT_EQ(map[static_cast<std::size_t>(y * kMapWidth + kMapWidth - 1)], y + 45) << y;
  }
}

TEST_F(MklandTest, FromTallPng) {
  constexpr int kRowsPerMapRow = 500;
  Bytes grey;
  for (int y = 0; y < kMapHeight * kRowsPerMapRow; ++y) {
    grey.push_back(static_cast<std::uint8_t>(y / kRowsPerMapRow + (y % 2 == 0 ? 50 : 40)));
  }
  WritePngFile(dir_ / "tall.png", 1, kMapHeight * kRowsPerMapRow, PNG_FORMAT_GRAY, grey);
  const Bytes map = Convert("tall.png");
  ASSERT_EQ(map.size(), kMapSize);
  for (int y = 0; y < kMapHeight; ++y) {
    ASSERT_EQ(map[static_cast<std::size_t>(y * kMapWidth)], y + 45) << y;
  }
}

TEST_F(MklandTest, FolderIsNoPicture) {
  fs::create_directories(dir_ / "maps");
  EXPECT_EQ(Run("--from=maps"), 1);
  EXPECT_NE(err_.find("mkland: maps: cannot read"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "LANDSCAP.DTA"));
}

// A PNG header of zero width: libpng refuses it, and so does mkland.
TEST_F(MklandTest, ZeroSizedPngIsRefused) {
  WritePngFile(dir_ / "one.png", 1, 1, PNG_FORMAT_GRAY, {9});
  Bytes png = ReadBytes(dir_ / "one.png");
  ASSERT_GT(png.size(), 24u);
  png[16] = png[17] = png[18] = png[19] = 0;  // IHDR width
  WriteBytes(dir_ / "zero.png", png);
  EXPECT_EQ(Run("--from=zero.png"), 1);
  EXPECT_NE(err_.find("mkland: zero.png: damaged PNG picture"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "LANDSCAP.DTA"));
}

}  // namespace
}  // namespace mkland
