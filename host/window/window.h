// The window (--display=window), through SDL2.
#pragma once

#include <memory>
#include <string>

#include "host/options.h"
#include "platform/display.h"

namespace host {

// Whether a window can be opened here (`why` says why not).
bool WindowPossible(std::string& why);

// A window, open, fullscreen or at the scale the options ask for (nullptr
// and `why` set when none can be opened).
std::unique_ptr<pc::Display> MakeWindowDisplay(const HostOptions& options, std::string& why);

}  // namespace host
