// Recording what the display shows as an animated GIF (--record).
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace host {

// A recorder that writes `path`; nullptr and `error` set when the file
// cannot be written. It records at every refresh and finishes at Exit.
std::unique_ptr<pc::Observer> MakeRecorder(const std::string& path, std::string& error);

}  // namespace host
