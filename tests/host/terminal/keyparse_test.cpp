/*
 * Checks how bytes read from a terminal become PC keystrokes. Each case feeds its reads in turn to
 * one KeyParser, which appends to a shared list, then calls Flush and compares the whole list.
 * State carried between reads is what lets a sequence or a UTF-8 character arrive in pieces. The
 * last test looks at that held state directly, without a Flush.
 */
#include "host/terminal/keyparse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::uint16_t>;

struct Case {
  // Also becomes the name of the generated test, so it must be unique and made of letters and
  // digits only.
  const char* name;
  std::vector<std::string> reads;  // what successive reads of the terminal gave
  Keys keys;                       // the keystrokes, in order, after a final Flush
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Keystrokes of the PC's BIOS (scan code high, ASCII low).
constexpr std::uint16_t kA = 0x1E61, kShiftA = 0x1E41, kEnter = 0x1C0D, kEsc = 0x011B,
                        kBackspace = 0x0E08, kTab = 0x0F09, kSpace = 0x3920, kCtrlA = 0x1E01,
                        kB = 0x3062;
// Keys without a character have zero in the low byte, so only the scan code tells them apart.
constexpr std::uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00,
                        kHome = 0x4700, kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100,
                        kIns = 0x5200, kDel = 0x5300;
// The high byte FF keeps these commands apart from the keystrokes above and below, which carry
// real scan codes there.
constexpr std::uint16_t kPause = 0xFF01, kSlower = 0xFF02, kFaster = 0xFF03, kSeekBack = 0xFF04,
                        kSeekAhead = 0xFF05, kSeekStart = 0xFF06;
// F1 to F10 run on from 3B to 44, but F11 and F12 are 85 and 86, so they cannot be counted on from
// F1.
constexpr std::uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF4 = 0x3E00, kF5 = 0x3F00, kF6 = 0x4000,
                        kF10 = 0x4400, kF11 = 0x8500, kF12 = 0x8600;

class KeyParserTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyParserTest, GivesKeystrokesInArrivalOrder) {
  const Case& c = GetParam();
  host::KeyParser parser;
  Keys keys;
  for (const std::string& read : c.reads) parser.Feed(read, keys);
  // Ends the wait for more bytes: a held lone escape comes out as Esc, whereas a sequence already
  // begun, as in "\x1b[1;5", is dropped without leaking its characters as keys.
  parser.Flush(keys);
  EXPECT_EQ(keys, c.keys);
  EXPECT_FALSE(parser.Pending());
}

// The modifier parameter is one plus a bit mask in which Ctrl is 4, so 5 is Ctrl alone and 13
// still contains it. Ctrl turns left, right and Home into seeks but leaves up as plain up. Dropped
// sequences are followed by an ordinary key where possible, to show that the parser finds their
// end. Some literals are split because "\x1ba" would be read as one hexadecimal escape. Characters
// from UTF-8 carry their code page 437 code with scan code 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyParserTest,
    ::testing::Values(
        Case{"Characters", {"aA \r\t"}, {kA, kShiftA, kSpace, kEnter, kTab}},
        Case{"BackspaceSendsDelete", {"\x7f\b"}, {kBackspace, kBackspace}},
        Case{"ControlLetter", {"\x01"}, {kCtrlA}},
        Case{"Arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {kUp, kDown, kRight, kLeft}},
        Case{"ApplicationArrows", {"\x1bOA\x1bOD"}, {kUp, kLeft}},
        Case{"HomeEndLetters", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {kHome, kEnd, kHome, kEnd}},
        Case{"EditingKeys",
             {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~"},
             {kHome, kIns, kDel, kEnd, kPgUp, kPgDn, kHome, kEnd}},
        Case{"FunctionKeysVt220",
             {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"},
             {kF1, kF5, kF6, kF10, kF11, kF12}},
        Case{"FunctionKeysXterm", {"\x1bOP\x1bOS\x1b[P"}, {kF1, kF4, kF1}},
        Case{"FunctionKeysLinuxConsole", {"\x1b[[A\x1b[[B\x1b[[E"}, {kF1, kF2, kF5}},
        Case{"ModifiersDropped", {"\x1b[1;5A\x1b[3;2~\x1b[1;2P"}, {kUp, kDel, kF1}},
        Case{"CtrlArrowsAndHomeSeek",
             {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5~\x1b[1;13D"},
             {kSeekBack, kSeekAhead, kSeekStart, kSeekStart, kSeekBack}},
        // The machine's own keys, as xterm and tmux send them, and rxvt;
        // Shift or Alt with F11 and F12 leave them the program's.
        Case{"CtrlF11AndF12ChangeTheSpeed",
             {"\x1b[23;5~\x1b[24;5~\x1b[23^\x1b[24^\x1b[24;2~\x1b[23;3~"},
             {kSlower, kFaster, kSlower, kFaster, kF12, kF11}},
        Case{"CtrlSPauses",
             {"\x13"
              "a"},
             {kPause, kA}},
        Case{"RxvtCtrlArrowsAndHomeSeek",
             {"\x1bOd\x1bOc\x1b[7^\x1bOa"},
             {kSeekBack, kSeekAhead, kSeekStart, kUp}},
        Case{
            "ShiftAndAltArrowsStayArrows", {"\x1b[1;2D\x1b[1;3C\x1b[1;2H"}, {kLeft, kRight, kHome}},
        Case{"LoneEscape", {"\x1b"}, {kEsc}},
        Case{"EscapeThenLetter",
             {"\x1b"
              "a"},
             {kEsc, kA}},
        Case{"TwoEscapes", {"\x1b\x1b"}, {kEsc, kEsc}},
        Case{"SequenceSplitAcrossReads", {"a\x1b", "[", "2", "4~b"}, {kA, kF12, kB}},
        Case{"UnknownSequencesDropped",
             {"\x1b[99~\x1b[<0;3;4M\x1b[?1;2c\x1bOx"
              "a"},
             {kA}},
        Case{"CutSequenceDropped", {"\x1b[1;5"}, {}},
        Case{"OverlongSequenceDropped", {"\x1b[" + std::string(40, '1'), "\r"}, {kEnter}},
        Case{"Utf8InCodePage437", {"\xc3\xa9\xe2\x96\x91"}, {0x0082, 0x00B0}},
        Case{"Utf8SplitAcrossReads", {"\xc3", "\xa9"}, {0x0082}},
        Case{"Utf8OutsideCodePage437",
             {"\xe2\x82\xac"
              "a"},
             {kA}},
        Case{"PauseReportedAsAKeyOfItsOwn", {"\x1b[57362u\x1b[97u"}, {kPause}},
        Case{"StrayContinuationByte",
             {"\x80"
              "a"},
             {kA}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A lone escape is held until the next read shows nothing follows it.
TEST(KeyParserPending, EscapeWaitsForWhatFollows) {
  host::KeyParser parser;
  Keys keys;
  parser.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  // Pending is how a caller can tell that an escape is being held, since the list of keys is still
  // empty.
  EXPECT_TRUE(parser.Pending());
  parser.Feed("[A", keys);
  // One Up, not Esc followed by '[' and 'A': the held escape joins the next read, and no Flush is
  // needed to complete it.
  EXPECT_EQ(keys, Keys{kUp});
  EXPECT_FALSE(parser.Pending());
}

}  // namespace
