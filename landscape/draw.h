// The drawing unit of landscape: mode set, pixel, line and retrace wait on
// the 320x200 256-colour screen. It keeps no state of its own.
#pragma once

#include <cstdint>

namespace landscape {

// Selects a video mode through the video BIOS; landscape passes only 13h.
void SetVideoMode(std::uint8_t mode);

// Stores a colour at frame-buffer offset y * 320 + x, formed in 16 bits.
// There is no clipping: an offset past the picture is dropped by the card.
void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour);

// A straight line of single pixels, both ends included.
void DrawLine(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              std::uint8_t colour);

// Returns at the end of a vertical retrace, at the start of the next frame.
void WaitRetrace();

}  // namespace landscape
