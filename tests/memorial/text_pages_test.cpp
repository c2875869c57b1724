/*
 * Checks the wording and layout of the credits and the end texts, first as constants and then as
 * they appear in text memory. The page tests reset the shared pc::machine, run ShowCreditsPage or
 * ShowEndText, and read back characters, attributes and cursor. ShowEndText chooses its page by
 * the global notFinished, so both end-text tests set it before the call. Keys are scheduled before
 * ShowCreditsPage, since it does not return until one is there.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/session.h"
#include "tests/memorial/fixture.h"
#include "tests/memorial/pages.h"

namespace memorial::test {
namespace {

// Lengths of lines 1..42 of the credits list.
constexpr std::size_t CreditsLengths[42] = {
    76, 0,  32, 68, 75, 37, 68, 59, 68, 15, 79, 78, 21, 76, 74, 21, 75, 23, 76, 76, 78,
    9,  76, 79, 0,  0,  63, 0,  69, 69, 27, 0,  70, 76, 68, 0,  69, 69, 71, 68, 68, 20,
};

// Joins both screens so that line n of the credits is element n - 1.
std::vector<std::string_view> CreditsLines() {
  std::vector<std::string_view> lines(CreditsFirstScreen.begin(), CreditsFirstScreen.end());
  lines.insert(lines.end(), CreditsSecondScreen.begin(), CreditsSecondScreen.end());
  return lines;
}

// The credits word for word, as a person reads them.
std::vector<std::string_view> CreditsText() {
  std::vector<std::string_view> lines(std::begin(kCreditsFirstScreenText),
                                      std::end(kCreditsFirstScreenText));
  lines.insert(lines.end(), std::begin(kCreditsSecondScreenText),
               std::end(kCreditsSecondScreenText));
  return lines;
}

TEST(Credits, LinesKeepTheirLengthsAndQuotedTexts) {
  const std::vector<std::string_view> lines = CreditsLines();
  // Fatal on a mismatch, because the lookups below index up to the full 42 lines.
  ASSERT_EQ(lines.size(), 42u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), CreditsLengths[i]) << "line " << i + 1 << ": " << lines[i];
  }
  struct Quoted {
    int line;
    std::string_view text;
  };
  constexpr Quoted quoted[] = {
      {1, "These are the people who made the board rule: (in the order i think of them)"},
      {18, "And let's not forget..."},
      {19, "Me: First caller, final caller, top poster, set up the message bases to look"},
      {23, "Note-I couldn't include EVERYONE, or this file would be huge. Sorry i didn't"},
      {24, "mention the entire contents of USERS.DAT. :) Oh, i have more to say. Hit a key."},
      {27, "Sorry for making you hit a key, but 25 lines is so limiting! :)"},
  };
  for (const Quoted& q : quoted) EXPECT_EQ(lines[q.line - 1], q.text);
  // The blank after "this:" is column 17, so the phrase that gets coloured starts at column 18, as
  // the screen test below expects.
  EXPECT_TRUE(lines[19].starts_with("nifty (like this: Advanced Security),"));
  // The second lines of two entries are indented by 5 and 8 blanks.
  EXPECT_EQ(lines[5].find_first_not_of(' '), 5u);
  EXPECT_EQ(lines[9].find_first_not_of(' '), 8u);
  // An entry is a handle, a colon, a blank and a remark.
  for (int line : {3, 4, 5, 7, 8, 9, 11, 12, 14, 17}) {
    const std::size_t colon = lines[line - 1].find(": ");
    EXPECT_NE(colon, std::string_view::npos) << "line " << line;
    // A colon at position 0 would mean an empty handle.
    EXPECT_GT(colon, 0u) << "line " << line;
  }
}

// Each write of the closing page: length and line end.
struct Write {
  std::size_t length;
  bool lineEnd;
};

TEST(ClosingPage, WritesKeepTheirLengthsAndJustification) {
  // One write per screen row, 23 in all. A full row of 80 has no line end because the cursor
  // already wraps after column 79, and a line end would then leave an empty row. The last write
  // has none either, so the cursor rests behind its 56 characters.
  std::vector<Write> expected = {{80, false}, {63, true}};
  expected.insert(expected.end(), 19, {80, false});
  expected.push_back({74, true});
  expected.push_back({56, false});
  ASSERT_EQ(ClosingPage.size(), expected.size());
  for (std::size_t i = 0; i < ClosingPage.size(); ++i) {
    const std::string_view text = ClosingPage[i].text;
    EXPECT_EQ(text.size(), expected[i].length) << "write " << i + 1 << ": " << text;
    EXPECT_EQ(ClosingPage[i].lineEnd, expected[i].lineEnd) << "write " << i + 1;
    // Full rows are justified: text touches both margins, and no gap is wider than two blanks.
    if (expected[i].length == 80) {
      EXPECT_NE(text.front(), ' ') << "write " << i + 1;
      EXPECT_NE(text.back(), ' ') << "write " << i + 1;
      EXPECT_EQ(text.find("   "), std::string_view::npos) << "write " << i + 1;
    }
  }
  EXPECT_NE(ClosingPage[0].text.find("The Lantern Chamber"), std::string_view::npos);
  EXPECT_EQ(ClosingPage[21].text,
            "And type \"memorial /?\" for a list of the people who made this place great.");
  const std::string_view signature = ClosingPage[22].text;
  EXPECT_EQ(signature.substr(0, 44), "Oh yeah, almost forgot... This was coded by ");
  // Only the kind of these six characters is checked. The cast matters because std::isalpha is
  // undefined for negative values, which a plain char may hold.
  for (char c : signature.substr(44, 6)) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)));
  EXPECT_EQ(signature.substr(50), " [zAR]");
}

// Columns of `row` whose attribute is not 7, with that attribute.
std::vector<std::pair<int, int>> Accents(int row) {
  std::vector<std::pair<int, int>> accents;
  for (int column = 0; column < 80; ++column) {
    if (Attribute(column, row) != 0x07) accents.emplace_back(column, Attribute(column, row));
  }
  return accents;
}

using Accented = std::vector<std::pair<int, int>>;

// Both ends are included: columns 18 to 22 give five pairs. The pairs ascend by column, as those
// from Accents do, so the two lists compare directly.
Accented AttributeRun(int first, int last, int attribute) {
  Accented run;
  for (int column = first; column <= last; ++column) run.emplace_back(column, attribute);
  return run;
}

void FreshTextMachine() {
  pc::testing::ResetMachine();
  pc::SetVideoMode(pc::kTextMode);
}

// With the key typed ahead, the pause ends at once: lines 19..42 end on rows
// 0..23, the coloured phrase moved up with its line, and the key still waits.
TEST(Credits, TwoScreensAndTheColouredPhrase) {
  FreshTextMachine();
  pc::testing::PressKey();
  ShowCreditsPage();
  const std::vector<std::string_view> lines = CreditsText();
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(TextRow(pc::machine.text, row), lines[static_cast<std::size_t>(row + 18)]);
  }
  EXPECT_EQ(TextRow(pc::machine.text, 24), "");
  EXPECT_EQ(pc::machine.cursorColumn, 0);
  EXPECT_EQ(pc::machine.cursorRow, 24);
  EXPECT_EQ(TextRow(pc::machine.text, 1).substr(18, 17), "Advanced Security");
  // The three runs of 5, 7 and 5 columns cover the 17 characters of the phrase and cut across its
  // words.
  Accented phrase = AttributeRun(18, 22, 0x0F);
  for (const Accented& run : {AttributeRun(23, 29, 0x0C), AttributeRun(30, 34, 0x04)}) {
    phrase.insert(phrase.end(), run.begin(), run.end());
  }
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(Accents(row), row == 1 ? phrase : Accented{}) << row;
  }
  EXPECT_EQ(pc::machine.keys.Count(), 1);
}

// Until the key, the screen shows the first 24 lines, rows 0..23.
TEST(Credits, FirstScreenUntilTheKey) {
  FreshTextMachine();
  // Machine time counts nanoseconds, so the key comes after one second.
  pc::testing::PressKeyAt(1'000'000'000);
  struct BeforeTheKey : pc::Observer {
    void Refresh(const pc::Machine& machine) override {
      // Copies at each refresh until the key arrives, so the last copy is the screen as it stood
      // during the pause. The second screen never replaces it, as a key is waiting by then.
      if (machine.keys.Count() == 0) text = machine.text;
    }
    std::array<std::uint8_t, pc::kTextSize> text{};
  } shown;
  pc::session.observers.push_back(&shown);
  ShowCreditsPage();
  // The list holds a pointer to the local `shown`, which must be gone before the test returns.
  pc::session.observers.clear();
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(TextRow(shown.text, row), kCreditsFirstScreenText[row]) << "row " << row;
  }
  EXPECT_EQ(TextRow(shown.text, 24), "");
}

// The second screen follows only once the key is there.
TEST(Credits, PauseWaitsForTheKey) {
  FreshTextMachine();
  constexpr std::int64_t keyAt = 3'000'000'000;
  pc::testing::PressKeyAt(keyAt);
  ShowCreditsPage();
  // Returning any earlier would mean the pause did not wait; the count below shows that it leaves
  // the key in the queue.
  EXPECT_GT(pc::machine.time, keyAt);
  EXPECT_EQ(pc::machine.keys.Count(), 1);
}

TEST(EndText, ClosingPageRowsCursorAndSignature) {
  pc::testing::ResetMachine();
  notFinished = false;
  ShowEndText();
  EXPECT_EQ(pc::machine.mode, pc::kTextMode);
  for (int row = 0; row < 23; ++row) {
    EXPECT_EQ(TextRow(pc::machine.text, row), kClosingPageText[row]) << "row " << row;
  }
  EXPECT_EQ(TextRow(pc::machine.text, 23), "");
  EXPECT_EQ(TextRow(pc::machine.text, 24), "");
  EXPECT_EQ(pc::machine.cursorColumn, 56);
  EXPECT_EQ(pc::machine.cursorRow, 22);
  // Each of the six letters from column 44 has its own colour, then the three letters between the
  // brackets. The blank at 50 and the brackets at 51 and 55 keep attribute 7.
  const Accented signature = {{44, 0x0A}, {45, 0x02}, {46, 0x0B}, {47, 0x03}, {48, 0x09},
                              {49, 0x01}, {52, 0x05}, {53, 0x0D}, {54, 0x0D}};
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(Accents(row), row == 22 ? signature : Accented{}) << row;
  }
  // The text-screen offsets of the accents.
  EXPECT_EQ(pc::machine.text[3609], 0x0A);
  EXPECT_EQ(pc::machine.text[3619], 0x01);
  EXPECT_EQ(pc::machine.text[3625], 0x05);
  EXPECT_EQ(pc::machine.text[3629], 0x0D);
}

TEST(EndText, kEarlyExitMessage) {
  pc::testing::ResetMachine();
  notFinished = true;
  ShowEndText();
  EXPECT_EQ(TextRow(pc::machine.text, 0), kEarlyExitText);
  for (int row = 1; row < 25; ++row) EXPECT_EQ(TextRow(pc::machine.text, row), "");
  EXPECT_EQ(pc::machine.cursorColumn, 0);
  // The message ends its line, unlike the closing page's last write.
  EXPECT_EQ(pc::machine.cursorRow, 1);
  for (int row = 0; row < 25; ++row) EXPECT_TRUE(Accents(row).empty());
}

}  // namespace
}  // namespace memorial::test
