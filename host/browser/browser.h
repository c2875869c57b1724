// The page's canvas, the display of the browser build.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace host {

// Whether the page's canvas is there: in the browser build.
bool BrowserPossible(std::string& why);

// The page's canvas in the browser build; nullptr elsewhere.
std::unique_ptr<pc::Display> MakeBrowserDisplay();

}  // namespace host
