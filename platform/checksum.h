// Checksums that name a run's data and the state of its machine, the same
// on every host and in the page: CRC-32 (the polynomial of zlib and PNG).
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine.h"

namespace pc {

// The CRC-32 of `bytes`, continuing from `crc` (the CRC of what came
// before; 0 to begin).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// What a person and the program could tell apart of the machine: the
// video mode, the frame buffer, the colour registers, the text screen,
// the cursor, the keystrokes waiting, the emulated time and the refresh
// count, in that order.
std::uint32_t MachineChecksum(const Machine& state);

}  // namespace pc
