// The terminal display where there is no terminal (the browser build).
#include "host/terminal/terminal.h"

namespace host {

bool TerminalPossible(std::string& why) {
  why = "no terminal in this build";
  return false;
}

std::unique_ptr<pc::Display> MakeTerminalDisplay(std::string& why) {
  why = "no terminal in this build";
  return nullptr;
}

}  // namespace host
