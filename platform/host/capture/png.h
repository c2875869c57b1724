// PNG files of pictures.
#pragma once

#include <string>

#include "platform/picture.h"

namespace host {

// Writes `picture` as an 8-bit RGB PNG, replacing a file of that name;
// false on failure, with the reason in `why` when given, and no partial
// file left.
bool WritePng(const std::string& path, const pc::Picture& picture, std::string* why = nullptr);

}  // namespace host
