// PNG files of pictures.
#pragma once

#include <string>

#include "host/capture/file.h"
#include "platform/picture.h"

namespace host {

// Writes `picture` as an 8-bit RGB PNG, replacing a file of that name
// once it is whole, or (kRefuse) as a new file; false on failure, with the
// reason in `why` when given, no partial file left and the earlier file
// as it was.
bool WritePng(const std::string& path, const pc::Picture& picture, std::string* why = nullptr,
              OutputFile::Existing existing = OutputFile::Existing::kReplace);

}  // namespace host
