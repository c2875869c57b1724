// The web display outside the browser build: there is no page.
#include "platform/host/displays.h"

namespace host {

std::unique_ptr<pc::Display> MakeWebDisplay() { return nullptr; }

}  // namespace host
