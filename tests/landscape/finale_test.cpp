// The finale, refresh by refresh: the tag under the sinking relief, its
// fade, the map in colour, the palette slide, the closing page and the key.
#include "landscape/finale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "landscape/draw.h"
#include "landscape/landscape.h"
#include "landscape/relief.h"
#include "landscape/tables.h"
#include "platform/testing.h"
#include "tests/landscape/fixture.h"
#include "tests/support/pictures.h"

namespace landscape {
namespace {

using test::Dac;
using test::Frame;
using test::Shown;
using testsupport::SameFrame;
using Colour = std::array<std::uint8_t, 3>;

std::vector<Shown> shown;
bool inFinale = false;

Colour Register(const Dac& dac, int index) {
  return {dac[index * 3], dac[index * 3 + 1], dac[index * 3 + 2]};
}

Colour Entry(int entry) { return Register(BasePalette, entry); }

// After a flight pass at window (100, 60), with leftovers in the tag's
// block and three keystrokes waiting.
void FinaleAfterFlight() {
  SetVideoMode(pc::kGraphicsMode);
  test::InstallMap(test::FixtureMap());
  LoadBasePalette();
  windowLeft = 100;
  windowTop = 60;
  DrawRelief(windowLeft, windowTop, 0, true);
  for (int y = 180; y < 196; ++y)
    for (int x = 152; x < 176; ++x)
      PutPixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 9);
  for (int i = 0; i < 3; ++i) pc::testing::PressKey();
  inFinale = true;
  RunFinale();
}

// The glyphs of "zAR", the tag, in colour 255 on black.
Frame TagOnly() {
  Frame frame{};
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 16; ++r)
      for (int col = 0; col < 8; ++col)
        if (test::kTagGlyphs[i].rows[r] & (0x80 >> col))
          frame[(180 + r) * 320 + 152 + 8 * i + col] = 255;
  return frame;
}

Dac SlideStep(int s) {
  Dac dac{};
  for (int c = s; c < 256; ++c)
    for (int k = 0; k < 3; ++k) dac[c * 3 + k] = BasePalette[(c - s) * 3 + k];
  return dac;
}

class Finale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::PictureLog log;
    status = test::RunHeadless(FinaleAfterFlight, &log);
    shown = std::move(log.shown);
  }
  static void TearDownTestSuite() { shown.clear(); }

  // The first picture whose register 255 is the tag fade's grey 62.
  static std::size_t FadeStart() {
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (Register(shown[i].dac, 255) == Colour{62, 62, 62}) return i;
    return shown.size();
  }

  static int status;
};
int Finale::status = -1;

TEST_F(Finale, SinkingLeavesOnlyTheTagThenItFadesOneStepPerRefresh) {
  const std::size_t fade = FadeStart();
  ASSERT_LT(fade + 63, shown.size());
  // White after the last pass, when every point lies at height 0, black.
  EXPECT_EQ(Register(shown[fade - 1].dac, 255), (Colour{63, 63, 63}));
  EXPECT_TRUE(SameFrame(shown[fade - 1].frame, TagOnly(), "before the fade", BasePalette));
  for (int v = 62; v >= 1; --v) {
    const Shown& step = shown[fade + 62 - v];
    EXPECT_EQ(Register(step.dac, 255), (Colour{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}));
    EXPECT_EQ(step.refreshes, 1);
    EXPECT_TRUE(SameFrame(step.frame, TagOnly(), "tag grey " + std::to_string(v), BasePalette));
  }
}

TEST_F(Finale, MapRevealedInColourThenThePaletteSlidesOut) {
  const std::size_t reveal = FadeStart() + 62;
  ASSERT_EQ(shown.size(), reveal + 2 + 254);
  const test::Map map = test::FixtureMap();
  const Frame mapFrame = [&] {
    Frame frame{};
    std::copy(map.begin(), map.end(), frame.begin());
    return frame;
  }();
  // Copied while every colour is black, a quarter microsecond a byte: the
  // refresh during the copy shows the map's first bytes over the tag.
  const Frame& copying = shown[reveal].frame;
  const auto copied = std::mismatch(copying.begin(), copying.end(), mapFrame.begin()).first;
  const Frame tag = TagOnly();
  EXPECT_GT(copied, copying.begin());
  EXPECT_TRUE(std::equal(copied, copying.end(), tag.begin() + (copied - copying.begin())));
  EXPECT_EQ(shown[reveal].dac, Dac{});
  EXPECT_TRUE(SameFrame(shown[reveal + 1].frame, mapFrame, "the map revealed", BasePalette));
  EXPECT_EQ(shown[reveal + 1].dac, BasePalette);
  EXPECT_EQ(shown[reveal + 1].refreshes, 177);  // the pause of 2.5 s and the page's work
  for (int s = 1; s <= 254; ++s) {
    const Shown& step = shown[reveal + 1 + s];
    ASSERT_EQ(step.dac, SlideStep(s)) << "slide step " << s;
    ASSERT_EQ(step.refreshes, 1) << "slide step " << s;
    ASSERT_TRUE(SameFrame(step.frame, mapFrame, "slide step " + std::to_string(s), BasePalette));
  }
}

// The closing page word for word, as a person reads it.
constexpr std::string_view kClosingPageText[16] = {
    "LAND",
    "March - May 1995",
    "",
    ".--------------------.",
    ".   /\\      /\\/\\     .",
    ".  /  \\/\\  /    \\    .       Height map and code by the zAR crew",
    ". /      \\/      \\/\\ .",
    "./  fractal relief  \\.",
    ".~~~~~~~~~~~~~~~~~~~~.",
    "",
    "This loader is an attempt to answer that age old question...",
    "\"Mommy... where do fractal landscapes come from?\"",
    "Now you know the facts of life....",
    "",
    "Now we just need to know which came first.. the chicken or the egg?",
    "",
};

TEST_F(Finale, ClosingPageAndOneKeystrokeConsumed) {
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pc::machine.mode, pc::kTextMode);
  // Free lines keep their lengths; the others are the loader's own words.
  const std::size_t lengths[16] = {4, 16, 0, 22, 22, 64, 22, 22, 22, 0, 60, 49, 34, 0, 67, 0};
  for (int row = 0; row < 16; ++row) {
    const std::string line = test::TextRow(pc::machine.text, row);
    EXPECT_EQ(line.size(), lengths[row]) << "row " << row << ": " << line;
    EXPECT_EQ(line, kClosingPageText[row]);
    if (row >= 3 && row <= 8) {
      EXPECT_EQ(line.front(), '.');
      EXPECT_EQ(line[21], '.');
    }
  }
  EXPECT_EQ(test::TextRow(pc::machine.text, 5).substr(22, 7), "       ");
  EXPECT_EQ(test::TextRow(pc::machine.text, 10),
            "This loader is an attempt to answer that age old question...");
  EXPECT_EQ(test::TextRow(pc::machine.text, 11),
            "\"Mommy... where do fractal landscapes come from?\"");
  EXPECT_EQ(test::TextRow(pc::machine.text, 12), "Now you know the facts of life....");
  EXPECT_EQ(test::TextRow(pc::machine.text, 14),
            "Now we just need to know which came first.. the chicken or the egg?");
  for (int row = 16; row < 25; ++row) EXPECT_EQ(test::TextRow(pc::machine.text, row), "");
  EXPECT_EQ(pc::machine.text[pc::TextOffset(0, 0) + 1], 0x07);
  EXPECT_EQ(pc::machine.cursorColumn, 0);
  EXPECT_EQ(pc::machine.cursorRow, 16);
  EXPECT_EQ(pc::machine.keys.Count(), 2);
}

// Register 255 while the relief sinks, on a machine slow enough that every
// pass lasts many refreshes: black, then entry 2k + 1 at pass k.
std::vector<Colour> tagColours;

TEST(FinaleSinking, TagTakesTheNextOddPaletteEntryAtEveryPass) {
  const struct {
    int k;
    Colour colour;
  } given[] = {{0, {0, 1, 50}}, {19, {0, 39, 50}}, {20, {0, 63, 0}}, {127, {63, 63, 63}}};
  for (const auto& step : given) EXPECT_EQ(Entry(2 * step.k + 1), step.colour) << step.k;

  tagColours.clear();
  test::Watch watch([](const pc::Machine& machine) {
    const Colour now = Register(machine.dac, 255);
    if (inFinale && machine.mode == pc::kGraphicsMode &&
        (tagColours.empty() || tagColours.back() != now))
      tagColours.push_back(now);
  });
  inFinale = false;
  EXPECT_EQ(test::RunHeadless(FinaleAfterFlight, &watch, {"--speed=1"}), 0);
  // A refresh may come before the first write to register 255.
  if (!tagColours.empty() && tagColours.front() == Entry(255)) tagColours.erase(tagColours.begin());
  std::vector<Colour> expected = {{0, 0, 0}};
  for (int k = 0; k < 128; ++k)
    if (expected.back() != Entry(2 * k + 1)) expected.push_back(Entry(2 * k + 1));
  ASSERT_GT(tagColours.size(), expected.size());
  EXPECT_EQ(std::vector<Colour>(tagColours.begin(), tagColours.begin() + expected.size()),
            expected);
  EXPECT_EQ(tagColours[expected.size()], (Colour{62, 62, 62}));
}

}  // namespace
}  // namespace landscape
