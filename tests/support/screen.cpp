/*
 * Turns one row of the text screen into a string; an all-blank row gives "", since npos + 1 is 0.
 */
#include "tests/support/screen.h"

namespace testsupport {

std::string TextRow(const std::array<std::uint8_t, pc::kTextSize>& text, int row) {
  std::string line;
  for (int column = 0; column < pc::kTextColumns; ++column)
    line += static_cast<char>(text[static_cast<std::size_t>(pc::TextOffset(column, row))]);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

}  // namespace testsupport
