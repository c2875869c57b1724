/*
 * Compares the machine's screen with a copy kept from the last look and returns one box around the
 * differences. Look copies everything when it has no valid copy or the mode has switched;
 * otherwise the frame or text comparison runs and brings its own part of the copy up to date. Each
 * look therefore uses up the changes it reports: a caller that drops the result does not get them
 * again.
 */
#include "host/shared/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/picture.h"

namespace host {

namespace {

Damage WholeScreen(std::uint8_t mode) {
  if (mode == pc::kGraphicsMode) return {0, 0, pc::kScreenWidth, pc::kScreenHeight};
  return {0, 0, pc::kTextPictureWidth, pc::kTextPictureHeight};
}

Damage CellBox(int column, int row) {
  return {column * pc::kTextCellWidth, row * pc::kTextCellHeight, (column + 1) * pc::kTextCellWidth,
          (row + 1) * pc::kTextCellHeight};
}

}  // namespace

void Damage::Add(const Damage& other) {
  if (other.Empty()) return;
  // An empty box must not enter the min and max below: its zeros would stretch the result to the
  // picture's top left corner.
  if (Empty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

Damage ChangeTracker::Look(const pc::Machine& machine, bool cursor) {
  if (!known_ || mode_ != machine.mode) {
    known_ = true;
    mode_ = machine.mode;
    frame_ = machine.frame;
    dac_ = machine.dac;
    text_ = machine.text;
    cursor_ = cursor;
    cursorColumn_ = machine.cursorColumn;
    cursorRow_ = machine.cursorRow;
    return WholeScreen(machine.mode);
  }
  return machine.mode == pc::kGraphicsMode ? LookAtFrame(machine) : LookAtText(machine, cursor);
}

Damage ChangeTracker::LookAtFrame(const pc::Machine& machine) {
  // A new colour changes pixels whose bytes stay the same, so comparing the frame would miss it.
  if (dac_ != machine.dac) {
    dac_ = machine.dac;
    frame_ = machine.frame;
    return WholeScreen(pc::kGraphicsMode);
  }
  if (std::memcmp(frame_.data(), machine.frame.data(), pc::kFrameSize) == 0) return {};
  Damage damage;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    std::uint8_t* seen = &frame_[static_cast<std::size_t>(y) * pc::kScreenWidth];
    const std::uint8_t* now = &machine.frame[static_cast<std::size_t>(y) * pc::kScreenWidth];
    if (std::memcmp(seen, now, pc::kScreenWidth) == 0) continue;
    // The rows are known to differ, so both scans stop without a bounds check. Differences at
    // columns 10 and 20 give left 10 and right 21.
    int left = 0;
    while (seen[left] == now[left]) ++left;
    int right = pc::kScreenWidth;
    while (seen[right - 1] == now[right - 1]) --right;
    damage.Add({left, y, right, y + 1});
    std::memcpy(seen, now, pc::kScreenWidth);
  }
  return damage;
}

Damage ChangeTracker::LookAtText(const pc::Machine& machine, bool cursor) {
  Damage damage;
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int column = 0; column < pc::kTextColumns; ++column) {
      const int offset = pc::TextOffset(column, row);
      if (text_[offset] != machine.text[offset] || text_[offset + 1] != machine.text[offset + 1]) {
        damage.Add(CellBox(column, row));
      }
    }
  }
  text_ = machine.text;
  const bool moved = cursorColumn_ != machine.cursorColumn || cursorRow_ != machine.cursorRow;
  // A cursor hidden at both looks may move without damage. Otherwise the old cell is redrawn to
  // remove it and the new one to show it.
  if (cursor_ != cursor || (moved && (cursor_ || cursor))) {
    if (cursor_) damage.Add(CellBox(cursorColumn_, cursorRow_));
    if (cursor) damage.Add(CellBox(machine.cursorColumn, machine.cursorRow));
  }
  cursor_ = cursor;
  cursorColumn_ = machine.cursorColumn;
  cursorRow_ = machine.cursorRow;
  return damage;
}

// The lead byte tells the length and each later byte carries six bits: 0x2588 becomes E2 96 88.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace host
