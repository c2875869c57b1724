// The arithmetic of showing a VGA picture in a window of any size: the
// shape of a CRT (4:3 whatever the mode's pixel count), an integer upscale
// with nearest pixels, and the window's starting size.
#pragma once

#include <algorithm>

namespace host {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Both modes fill the 4:3 tube: a 320x200 pixel is 1.2 times as tall as
// wide, a 720x400 one 1.35 times.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

// The largest 4:3 rectangle inside `output`, centred, sides rounded to the
// nearest pixel.
constexpr Rect AspectRect(Size output) {
  Rect rect{0, 0, output.width, output.height};
  if (output.width * kAspectHeight > output.height * kAspectWidth) {
    rect.width = (2 * output.height * kAspectWidth + kAspectHeight) / (2 * kAspectHeight);
    rect.x = (output.width - rect.width) / 2;
  } else {
    rect.height = (2 * output.width * kAspectHeight + kAspectWidth) / (2 * kAspectWidth);
    rect.y = (output.height - rect.height) / 2;
  }
  return rect;
}

// The integer factor by which the picture is first enlarged with nearest
// pixels: the smallest that covers `target` in both directions, so that
// the smooth scale after it only ever shrinks (by less than two) and the
// pixel edges stay sharp. At least 1, and the enlarged picture stays
// within `maxSide` pixels on each side.
constexpr int UpscaleFactor(Size picture, Size target, int maxSide) {
  const int across = (target.width + picture.width - 1) / picture.width;
  const int down = (target.height + picture.height - 1) / picture.height;
  const int limit = std::min(maxSide / picture.width, maxSide / picture.height);
  return std::max(1, std::min(std::max(across, down), limit));
}

// mode 13h on a 4:3 tube, one window pixel per picture pixel across: the
// window's sizes are whole multiples of it.
constexpr Size kScaleUnit{320, 240};

// --scale=N asks for N x 320x240: the largest scale up to `scale` whose
// window fits the usable desktop (at least 1); `scale` itself when the
// desktop is unknown.
constexpr int ScaleThatFits(int scale, Size desktop) {
  if (desktop.width <= 0 || desktop.height <= 0) return scale;
  const int fit = std::min(desktop.width / kScaleUnit.width, desktop.height / kScaleUnit.height);
  return std::max(1, std::min(scale, fit));
}

// The window's first size: the largest whole multiple of 320x240 (mode
// 13h on a 4:3 tube, one window pixel per picture pixel across) that
// leaves a tenth of the usable desktop free; 640x480 when the desktop is
// unknown.
constexpr Size StartingWindowSize(Size desktop) {
  if (desktop.width <= 0 || desktop.height <= 0)
    return {2 * kScaleUnit.width, 2 * kScaleUnit.height};
  const int fit = std::min(desktop.width * 9 / 10 / kScaleUnit.width,
                           desktop.height * 9 / 10 / kScaleUnit.height);
  const int factor = std::max(1, fit);
  return {factor * kScaleUnit.width, factor * kScaleUnit.height};
}

}  // namespace host
