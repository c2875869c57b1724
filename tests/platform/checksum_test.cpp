/*
 * Checks the CRC-32 against its standard check value, and the machine's checksum by changing one
 * field at a time and expecting a different sum.
 */
#include "platform/checksum.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The span only points at the text, so the text must outlive it; string literals do.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The standard check value of CRC-32, whole and in two pieces.
TEST(Crc32, IsZlibsCrcAndContinuesAcrossPieces) {
  EXPECT_EQ(pc::Crc32(Bytes("123456789")), 0xCBF43926u);
  // The sum of the first piece is passed in as the start value for the second.
  EXPECT_EQ(pc::Crc32(Bytes("56789"), pc::Crc32(Bytes("1234"))), 0xCBF43926u);
  EXPECT_EQ(pc::Crc32({}), 0u);
}

// Every field a person or the program could tell apart changes the sum.
TEST(MachineChecksum, EachFieldCounts) {
  const pc::Machine fresh;
  const std::uint32_t base = pc::MachineChecksum(fresh);
  const struct {
    const char* field;
    void (*change)(pc::Machine&);
  } cases[] = {
      {"mode", [](pc::Machine& m) { m.mode = pc::kGraphicsMode; }},
      {"frame", [](pc::Machine& m) { m.frame[63999] = 1; }},
      {"dac", [](pc::Machine& m) { m.dac[767] = 1; }},
      {"text", [](pc::Machine& m) { m.text[3999] = 1; }},
      {"cursor column", [](pc::Machine& m) { m.cursorColumn = 1; }},
      {"cursor row", [](pc::Machine& m) { m.cursorRow = 1; }},
      {"keys waiting", [](pc::Machine& m) { m.keys.Push(pc::kSpaceBar); }},
      {"time", [](pc::Machine& m) { m.time = 1; }},
      {"refreshes", [](pc::Machine& m) { m.refreshes = 1; }},
  };
  // Each case starts from a new machine, so changes can't mix. The array cases alter the last
  // element, such as pixel 63999, which a sum stopping short would miss.
  for (const auto& c : cases) {
    pc::Machine changed;
    c.change(changed);
    EXPECT_NE(pc::MachineChecksum(changed), base) << c.field;
  }
  EXPECT_EQ(pc::MachineChecksum(pc::Machine{}), base);
}

}  // namespace
