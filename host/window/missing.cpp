// The window display where SDL2's headers were missing at build time.
#include "host/window/window.h"

namespace host {

bool WindowPossible(std::string& why) {
  why = "built without SDL2";
  return false;
}

std::unique_ptr<pc::Display> MakeWindowDisplay(const HostOptions&, std::string& why) {
  why = "built without SDL2";
  return nullptr;
}

}  // namespace host
