/*
 * Compares two pictures pixel by pixel for GoogleTest assertions and, when equally shaped pictures
 * differ, saves both as PNG files for viewing. The overloads for palette indexes and for 0xRRGGBB
 * values both end in one template, to which each passes a function that words a pixel and one that
 * gives its colour. A mismatch flows from there through the file naming and the RGB conversion to
 * the PNG writer. The file names rest on two pieces of state kept for the whole process: the
 * starting folder and a running number.
 */
#include "tests/support/pictures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/picture.h"
#include "tests/support/png.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Taken before any test changes folder: the pictures go where the test's
// other output goes, not into a temporary folder that a fixture removes.
const fs::path kStartedIn = [] {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  // The error_code form of current_path reports failure without throwing; an exception from this
  // initialiser, which runs outside any test, would end the program.
  return error ? fs::temp_directory_path() : here;
}();

// The running test's full name as a file name.
std::string TestFileName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // GoogleTest gives a null test while none is running, for instance in a suite's shared set-up.
  std::string name = test == nullptr ? std::string("set-up")
                                     : std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    // Parameterised tests have '/' in their names, which would otherwise be taken as folders:
    // "Heights/FontTest.X/Font8x8" becomes "Heights_FontTest.X_Font8x8".
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-') c = '_';
  }
  return name;
}

using Colour = std::function<std::uint32_t(std::size_t)>;  // pixel -> 0xRRGGBB

std::vector<std::uint8_t> RgbBytes(std::size_t count, const Colour& colour) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = colour(i);
    // The casts keep the low byte of each shift, so 0x123456 is stored as 0x12, 0x34, 0x56, the
    // order PNG_FORMAT_RGB expects.
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c >> 16),
                               static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  }
  return bytes;
}

// Writes both pictures; says where, or that they could not be written.
std::string WriteBoth(int width, int height, const Colour& shown, const Colour& expected) {
  static int written = 0;
  const fs::path folder = kStartedIn / "failed-pictures";
  // The number keeps several failures within one test from overwriting each other's files.
  const std::string stem = TestFileName() + "-" + std::to_string(++written);
  const fs::path shownFile = folder / (stem + ".shown.png");
  const fs::path expectedFile = folder / (stem + ".expected.png");
  std::error_code error;
  fs::create_directories(folder, error);
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (!WritePng(shownFile, width, height, PNG_FORMAT_RGB, RgbBytes(count, shown)) ||
      !WritePng(expectedFile, width, height, PNG_FORMAT_RGB, RgbBytes(count, expected)))
    return "the pictures could not be written into " + folder.string();
  return "wrote " + shownFile.string() + " and " + expectedFile.filename().string();
}

template <typename Pixel>
::testing::AssertionResult Compare(std::span<const Pixel> shown, std::span<const Pixel> expected,
                                   int width, const std::string& what,
                                   const std::function<std::string(Pixel)>& describe,
                                   const std::function<std::uint32_t(Pixel)>& colour) {
  // Equal pictures pass here, before any file is written or any pixel is turned into a colour.
  if (shown.size() == expected.size() && std::equal(shown.begin(), shown.end(), expected.begin()))
    return ::testing::AssertionSuccess();
  const auto row = static_cast<std::size_t>(std::max(width, 1));
  // Past this check both pictures have the same size and fill whole rows, which the indexing and
  // the height below rely on.
  if (shown.size() != expected.size() || width <= 0 || shown.size() % row != 0) {
    return ::testing::AssertionFailure()
           << what << ": " << shown.size() << " pixels where " << expected.size()
           << " were expected, " << width << " to a row";
  }
  std::size_t count = 0, first = 0;
  // The box starts inside out, so the first differing pixel sets all four edges. At width 320,
  // differences at 643 and 965 are the points (3, 2) and (5, 3), giving the box 3..5, 2..3.
  int left = width, top = INT32_MAX, right = -1, bottom = -1;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == expected[i]) continue;
    if (count++ == 0) first = i;
    const int x = static_cast<int>(i % row), y = static_cast<int>(i / row);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const int height = static_cast<int>(shown.size() / row);
  const std::string files = WriteBoth(
      width, height, [&](std::size_t i) { return colour(shown[i]); },
      [&](std::size_t i) { return colour(expected[i]); });
  return ::testing::AssertionFailure()
         << what << ": " << count << " of " << shown.size() << " pixels differ; first at ("
         << first % row << ", " << first / row << "): " << describe(shown[first]) << " where "
         << describe(expected[first]) << " was expected; box (" << left << ".." << right << ", "
         << top << ".." << bottom << "); " << files;
}

}  // namespace

::testing::AssertionResult SamePicture(std::span<const std::uint8_t> shown,
                                       std::span<const std::uint8_t> expected, int width,
                                       const std::string& what, const Dac& dac) {
  return Compare<std::uint8_t>(
      shown, expected, width, what,
      [](std::uint8_t index) { return "colour " + std::to_string(index); },
      [&](std::uint8_t index) {
        // Each colour takes three consecutive entries, red first: index 7 reads entries 21, 22 and
        // 23.
        const std::size_t at = index * std::size_t{3};
        return std::uint32_t{pc::Expand6(dac[at])} << 16 |
               std::uint32_t{pc::Expand6(dac[at + 1])} << 8 | pc::Expand6(dac[at + 2]);
      });
}

::testing::AssertionResult SameFrame(std::span<const std::uint8_t> shown,
                                     std::span<const std::uint8_t> expected,
                                     const std::string& what, const Dac& dac) {
  return SamePicture(shown, expected, 320, what, dac);
}

::testing::AssertionResult SamePicture(std::span<const std::uint32_t> shown,
                                       std::span<const std::uint32_t> expected, int width,
                                       const std::string& what) {
  return Compare<std::uint32_t>(
      shown, expected, width, what,
      [](std::uint32_t rgb) {
        // Room for '#', six digits and the terminating null; the mask below keeps the number to
        // six digits.
        char text[8];
        std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
        return std::string(text);
      },
      [](std::uint32_t rgb) { return rgb; });
}

}  // namespace testsupport
