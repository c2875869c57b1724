// The web display outside the browser build: there is no page.
#include "host/displays.h"

namespace host {

std::unique_ptr<pc::Display> MakeBrowserDisplay() { return nullptr; }

}  // namespace host
