// Pictures compared as a failing test should explain them: how many pixels
// differ, the first one with both colours and its place, the box around
// all of them, and both pictures written as PNG files into
// failed-pictures/ of the folder the test started in (for ctest, the test
// program's build folder), named after the test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/vga.h"

namespace testsupport {

using Dac = std::array<std::uint8_t, 768>;  // 256 x red, green, blue, 0..63

// Pictures of colour indices, `width` to a row; the PNG files show them
// through `dac`.
::testing::AssertionResult SamePicture(std::span<const std::uint8_t> shown,
                                       std::span<const std::uint8_t> expected, int width,
                                       const std::string& what, const Dac& dac = pc::kDefaultDac);

// Mode 13h frames: 320 colour indices a row.
::testing::AssertionResult SameFrame(std::span<const std::uint8_t> shown,
                                     std::span<const std::uint8_t> expected,
                                     const std::string& what = "the frame",
                                     const Dac& dac = pc::kDefaultDac);

// Pictures of 0xRRGGBB pixels, `width` to a row.
::testing::AssertionResult SamePicture(std::span<const std::uint32_t> shown,
                                       std::span<const std::uint32_t> expected, int width,
                                       const std::string& what = "the picture");

}  // namespace testsupport
