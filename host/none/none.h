// No display (--display=none): shows nothing.
#pragma once

#include <memory>

#include "platform/display.h"

namespace host {

// No display: shows nothing. Its keyboard is standard input when that is a
// terminal (raw mode, restored by Finish), else none.
std::unique_ptr<pc::Display> MakeNoDisplay();

}  // namespace host
