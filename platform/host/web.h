// The web display: the machine in a page's canvas (the browser build only).
#pragma once

#include <memory>

#include "platform/host/display.h"

namespace host {

// Draws into the canvas of the page that started the program and takes the
// page's keys; the page gives it Module.web (platform/host/web/page.js).
std::unique_ptr<Display> MakeWebDisplay();

}  // namespace host
