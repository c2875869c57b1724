/*
 * Folds bytes one at a time through a table built at compile time. The machine's checksum chains
 * that routine over its fields, each call continuing from the last result, so the fields' order
 * and widths are part of the value.
 */
#include "platform/checksum.h"

#include <array>

namespace pc {

namespace {

constexpr std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = CrcTable();

// The bytes of a number, least significant first.
template <typename T>
std::uint32_t CrcOf(T value, std::uint32_t crc) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
  return Crc32(bytes, crc);
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // Undoes the inversion of the previous return, so two pieces fed in turn give the CRC of both
  // joined, and an empty span returns `crc` unchanged.
  crc = ~crc;
  for (const std::uint8_t byte : bytes) crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t MachineChecksum(const Machine& state) {
  std::uint32_t crc = CrcOf(state.mode, 0);
  crc = Crc32(state.frame, crc);
  crc = Crc32(state.dac, crc);
  crc = Crc32(state.text, crc);
  crc = CrcOf(state.cursorColumn, crc);
  crc = CrcOf(state.cursorRow, crc);
  crc = CrcOf(static_cast<std::uint8_t>(state.keys.Count()), crc);
  crc = CrcOf(state.time, crc);
  return CrcOf(state.refreshes, crc);
}

}  // namespace pc
