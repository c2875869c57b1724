// The screen services every display shares: the change tracker and UTF-8.
#include "host/shared/screen.h"

#include <gtest/gtest.h>

#include "platform/picture.h"
#include "platform/vga.h"

namespace host {
namespace {

pc::Machine GraphicsMachine() {
  pc::Machine machine;
  machine.mode = pc::kGraphicsMode;
  machine.dac = pc::kDefaultDac;
  return machine;
}

TEST(ChangeTracker, FrameBufferChangesAsTheRectangleOfTheirRowsAndColumns) {
  ChangeTracker tracker;
  pc::Machine machine = GraphicsMachine();
  EXPECT_EQ(tracker.Look(machine, false), (Damage{0, 0, 320, 200}));  // the first look
  EXPECT_TRUE(tracker.Look(machine, false).Empty());
  machine.frame[10 * 320 + 7] = 1;
  EXPECT_EQ(tracker.Look(machine, false), (Damage{7, 10, 8, 11}));
  machine.frame[3 * 320 + 300] = 2;
  machine.frame[50 * 320 + 20] = 2;
  EXPECT_EQ(tracker.Look(machine, false), (Damage{20, 3, 301, 51}));
  machine.frame[50 * 320 + 20] = 0;  // back as it was first: still a change
  EXPECT_EQ(tracker.Look(machine, false), (Damage{20, 50, 21, 51}));
  machine.dac[3 * 255] = 9;  // a colour register recolours the whole picture
  EXPECT_EQ(tracker.Look(machine, false), (Damage{0, 0, 320, 200}));
  tracker.Forget();
  EXPECT_EQ(tracker.Look(machine, false), (Damage{0, 0, 320, 200}));
}

TEST(ChangeTracker, TextCellsAndTheCursorAsNineBySixteenCells) {
  ChangeTracker tracker;
  pc::Machine machine = GraphicsMachine();
  tracker.Look(machine, false);
  machine.mode = pc::kTextMode;
  EXPECT_EQ(tracker.Look(machine, true), (Damage{0, 0, 720, 400}));  // a mode switch
  EXPECT_TRUE(tracker.Look(machine, true).Empty());
  machine.text[pc::TextOffset(2, 1) + 1] = 0x1F;  // an attribute alone
  EXPECT_EQ(tracker.Look(machine, true), (Damage{18, 16, 27, 32}));
  EXPECT_EQ(tracker.Look(machine, false), (Damage{0, 0, 9, 16}));  // the cursor blinks off
  machine.cursorColumn = 79;
  EXPECT_TRUE(tracker.Look(machine, false).Empty());  // a hidden cursor moves unseen
  EXPECT_EQ(tracker.Look(machine, true), (Damage{711, 0, 720, 16}));
  machine.cursorRow = 24;
  EXPECT_EQ(tracker.Look(machine, true), (Damage{711, 0, 720, 400}));  // from one cell to another
}

TEST(Damage, AddCoversBothAndIgnoresEmpty) {
  Damage damage;
  damage.Add({});
  EXPECT_TRUE(damage.Empty());
  damage.Add({5, 5, 6, 6});
  damage.Add({1, 8, 2, 9});
  EXPECT_EQ(damage, (Damage{1, 5, 6, 9}));
}

TEST(AppendUtf8, OneToFourBytes) {
  const struct {
    char32_t c;
    const char* utf8;
  } cases[] = {{U'A', "A"},
               {U'\u00E9', "\xC3\xA9"},
               {U'\u2580', "\xE2\x96\x80"},
               {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(c.c, out);
    EXPECT_EQ(out, c.utf8) << static_cast<std::uint32_t>(c.c);
  }
}

}  // namespace
}  // namespace host
