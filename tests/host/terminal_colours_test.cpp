// The terminal display's colours as a person's terminal receives them: a
// whole run of the built program on a pseudo-terminal, with the COLORTERM
// its terminal sets.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "tests/support/names.h"
#include "tests/support/process.h"

namespace {

// Everything the child writes to its terminal until it ends.
std::string ReadUntilEnd(int terminal) {
  std::string output;
  char buffer[65536];
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) break;
    const ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count <= 0) break;  // EIO once the child has closed its side
    output.append(buffer, static_cast<std::size_t>(count));
  }
  return output;
}

// True when a colour sequence of the kind (2: 24-bit, 5: the palette) sets
// the foreground or the background.
bool HasColours(const std::string& output, char kind) {
  const std::string tail = std::string(";") + kind + ";";
  return output.find("\x1b[38" + tail) != std::string::npos ||
         output.find("\x1b[48" + tail) != std::string::npos;
}

struct ColourCase {
  const char* colorterm;  // "" leaves it unset
  bool trueColour;
};
void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << "COLORTERM " << (*c.colorterm != 0 ? c.colorterm : "unset");
}

class TerminalColours : public ::testing::TestWithParam<ColourCase> {};

// Both names terminals use for 24-bit colour get it (SGR 38;2 and 48;2);
// every other terminal gets the 256-colour palette (SGR 38;5 and 48;5).
TEST_P(TerminalColours, TwentyFourBitWhereTheTerminalSaysSo) {
  const ColourCase& c = GetParam();
  testsupport::Command command;
  command.argv = {MEMORIAL_PROGRAM, "--display=terminal", "--seed=1", "--timeout=1"};
  command.environment = {"COLORTERM=" + std::string(c.colorterm), "TERM=xterm-256color"};
  int terminal = -1;
  const pid_t child = testsupport::SpawnInTerminal(command, 120, 50, terminal);
  ASSERT_GT(child, 0);
  const std::string output = ReadUntilEnd(terminal);
  close(terminal);
  const auto ended = testsupport::Wait(child, 10);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 124);
  EXPECT_EQ(HasColours(output, '2'), c.trueColour);
  EXPECT_EQ(HasColours(output, '5'), !c.trueColour);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalColours,
                         ::testing::Values(ColourCase{"truecolor", true}, ColourCase{"24bit", true},
                                           ColourCase{"256", false}, ColourCase{"", false}),
                         testsupport::CaseName<ColourCase>);

}  // namespace
