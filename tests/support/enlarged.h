// A picture enlarged by nearest pixels, as the archive and the GIF show
// it, for what a test or benchmark expects a recording to hold.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace testsupport {

// `picture` at `width` x `height`, each pixel the nearest of the
// picture's (a block of the factors, where they are whole), 0xRRGGBB.
inline std::vector<std::uint32_t> Enlarged(const pc::Picture& picture, int width, int height) {
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row =
        &picture.pixels[static_cast<std::size_t>(y * picture.height / height) * picture.width];
    for (int x = 0; x < width; ++x)
      frame[static_cast<std::size_t>(y) * width + x] = row[x * picture.width / width];
  }
  return frame;
}

}  // namespace testsupport
