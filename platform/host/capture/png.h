// PNG files of pictures.
#pragma once

#include <string>

#include "platform/picture.h"

namespace host {

// Writes `picture` as an 8-bit RGB PNG; false on failure.
bool WritePng(const std::string& path, const pc::Picture& picture);

}  // namespace host
