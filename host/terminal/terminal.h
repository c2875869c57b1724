// The terminal display (--display=terminal).
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace host {

// Whether standard output is a terminal that can draw (`why` says why not).
bool TerminalPossible(std::string& why);

// The terminal (nullptr and `why` set when standard output is no terminal).
std::unique_ptr<pc::Display> MakeTerminalDisplay(std::string& why);

}  // namespace host
