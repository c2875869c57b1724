// Fitting a height picture of any size onto the 320x200 map.
#pragma once

#include "tools/mkland/heightmap.h"
#include "tools/mkland/picture.h"

namespace mkland {

// Each axis on its own: averages the area each map cell covers when the
// picture is larger along that axis, interpolates linearly between the
// nearest samples when it is smaller. Grey 0..maxValue becomes height
// 0..255, rounded; a 320x200 picture of 8-bit grey comes through unchanged.
HeightMap Resample(const GreyPicture& picture);

}  // namespace mkland
