#include "host/shared/textdump.h"

#include <cstdio>

#include "host/shared/screen.h"
#include "platform/fonts.h"

namespace host {

namespace {

// The PC's colour order (blue first) against ANSI's (red first).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Light grey on black, the DOS default, is the terminal's own default, so
// that the page reads on light and dark terminals alike.
std::string Sgr(std::uint8_t attribute) {
  if ((attribute & 0x7F) == 0x07) return "\x1b[0m";
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  char sgr[32];
  std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm",
                (foreground & 8 ? 90 : 30) + kAnsiOfPc[foreground & 7],
                background == 0 ? 49 : 40 + kAnsiOfPc[background]);
  return sgr;
}

bool Blank(std::uint8_t character) { return character == ' ' || character == 0; }

}  // namespace

std::string TextScreenLines(const pc::Machine& machine, bool colour) {
  int rows = pc::kTextRows;
  const auto rowLength = [&](int row) {
    int length = pc::kTextColumns;
    while (length > 0 && Blank(machine.text[pc::TextOffset(length - 1, row)])) --length;
    return length;
  };
  while (rows > 0 && rowLength(rows - 1) == 0) --rows;
  std::string out;
  for (int row = 0; row < rows; ++row) {
    int current = 0x07;
    for (int column = 0; column < rowLength(row); ++column) {
      const int offset = pc::TextOffset(column, row);
      const std::uint8_t attribute = machine.text[offset + 1];
      if (colour && (attribute & 0x7F) != current) {
        out += Sgr(attribute);
        current = attribute & 0x7F;
      }
      AppendUtf8(pc::kCp437ToUnicode[machine.text[offset]], out);
    }
    if (colour && current != 0x07) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace host
