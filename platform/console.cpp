// The console: DOS standard output and the run-time's screen console, on the
// 80x25 text screen or the 40x25 character grid of mode 13h.
#include "platform/console.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/fonts.h"
#include "platform/pc.h"
#include "platform/session.h"

namespace pc {

ConsoleRouting consoleRouting;

namespace {

constexpr int kGraphicsColumns = 40;
constexpr std::uint8_t kGlyphColour = 7;

int Columns() { return machine.mode == kGraphicsMode ? kGraphicsColumns : kTextColumns; }

// Moves the picture up one character row, eight pixel rows in mode 13h, and blanks the bottom one;
// the cursor stays put.
void ScrollUp() {
  if (machine.mode == kGraphicsMode) {
    constexpr std::size_t kCellRow = 8 * kScreenWidth;
    std::copy(machine.frame.begin() + kCellRow, machine.frame.end(), machine.frame.begin());
    std::fill(machine.frame.end() - kCellRow, machine.frame.end(), 0);
    return;
  }
  // Read before the loop below rewrites the bottom row: the new row inherits the attribute found
  // there at the cursor's column.
  const std::uint8_t blank = machine.text[TextOffset(machine.cursorColumn, kTextRows - 1) + 1];
  constexpr std::size_t kRow = kTextColumns * 2;
  std::copy(machine.text.begin() + kRow, machine.text.end(), machine.text.begin());
  for (std::size_t i = kTextSize - kRow; i < kTextSize; i += 2) {
    machine.text[i] = ' ';
    machine.text[i + 1] = blank;
  }
}

void LineFeed() {
  if (machine.cursorRow == kTextRows - 1) {
    ScrollUp();
  } else {
    ++machine.cursorRow;
  }
}

// A glyph rewrites its whole 8x8 cell: glyph pixels in colour 7, the rest 0.
void DrawGraphicsCell(std::uint8_t character) {
  const int left = machine.cursorColumn * 8;
  const int top = machine.cursorRow * 8;
  for (int y = 0; y < 8; ++y) {
    // Eight bytes per character, top row first, bit 7 leftmost: 'A' (65) starts at byte 520.
    const std::uint8_t bits = pc::kFont8x8[character * 8 + y];
    for (int x = 0; x < 8; ++x)
      machine.frame[(top + y) * kScreenWidth + left + x] = (bits & (0x80 >> x)) ? kGlyphColour : 0;
  }
}

// `attribute` < 0: the character keeps its cell's attribute.
void PutCharacter(std::uint8_t character, int attribute) {
  // Charged first, so a refresh falling due here shows the screen without this character, and a
  // run ending here never draws it.
  Charge(Service::kConsoleChar);
  if (character == '\r') {
    machine.cursorColumn = 0;
    return;
  }
  if (character == '\n') {
    LineFeed();
    return;
  }
  if (machine.mode == kGraphicsMode) {
    DrawGraphicsCell(character);
  } else {
    const int offset = TextOffset(machine.cursorColumn, machine.cursorRow);
    machine.text[offset] = character;
    if (attribute >= 0) machine.text[offset + 1] = static_cast<std::uint8_t>(attribute);
  }
  // The wrap comes at once, not with the next character: after column 79 in text mode the cursor
  // is at column 0 a row down, or the screen has scrolled if that was the bottom row.
  if (++machine.cursorColumn == Columns()) {
    machine.cursorColumn = 0;
    LineFeed();
  }
}

void ToScreen(std::string_view text, int attribute) {
  for (char c : text) PutCharacter(static_cast<std::uint8_t>(c), attribute);
}

// A failed or short write to the host ends the program as DOS would.
void ToHost(std::string_view text) {
  ChargeMany(Service::kConsoleChar, static_cast<std::int64_t>(text.size()));
  std::FILE* out = consoleRouting.dosStdout;
  consoleRouting.wentToHost = true;
  // Cleared so that an EBADF left by an earlier call can't pick error 6 over 101.
  errno = 0;
  const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (!written || std::fflush(out) != 0)
    RaiseRunError(errno == EBADF ? 6 : 101, RunTimeUnit::kConsole);
}

}  // namespace

void TakeCrtAttributeFromScreen() {
  const int offset = TextOffset(machine.cursorColumn, machine.cursorRow);
  consoleRouting.crtAttribute = machine.text[offset + 1] & 0x7F;
}

namespace {

// Without a host stream, output goes to the screen; with one, it goes there only if
// screenWhileShown is set and a display is visible.
bool ToHostNow() {
  if (consoleRouting.dosStdout == nullptr) return false;
  const Display* display = session.display;
  return !(consoleRouting.screenWhileShown && display != nullptr && display->Visible());
}

}  // namespace

void Write(std::string_view text) {
  if (ToHostNow()) {
    ToHost(text);
  } else {
    ToScreen(text, -1);
  }
}

void WriteLn(std::string_view text) {
  Write(text);
  if (ToHostNow()) {
    ToHost("\n");
  } else {
    // LineFeed keeps the column, so the screen needs the carriage return too; the host stream gets
    // a bare line feed.
    ToScreen("\r\n", -1);
  }
}

// Skips ToHostNow, so this text reaches the screen even while DOS output goes to the host.
void CrtWrite(std::string_view text) { ToScreen(text, consoleRouting.crtAttribute); }

void CrtWriteLn(std::string_view text) {
  CrtWrite(text);
  CrtWrite("\r\n");
}

}  // namespace pc
