// The displays the start-up can choose from. Each lives in its own folder;
// where its libraries were missing at build time, its stand-in says why.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/host/options.h"

namespace host {

// The headless display: shows nothing. Its keyboard is standard input when
// that is a terminal (raw mode, restored by Finish), else none.
std::unique_ptr<pc::Display> MakeNoDisplay();

// A window (nullptr and `why` set when none can be opened), fullscreen or
// at the scale the options ask for.
std::unique_ptr<pc::Display> MakeWindowDisplay(const HostOptions& options, std::string& why);

// The terminal (nullptr and `why` set when standard output is no terminal).
std::unique_ptr<pc::Display> MakeTerminalDisplay(std::string& why);

// The page's canvas in the browser build; nullptr elsewhere.
std::unique_ptr<pc::Display> MakeWebDisplay();

}  // namespace host
