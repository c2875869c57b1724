// The web display outside the browser build: there is no page.
#include "host/browser/browser.h"

namespace host {

bool BrowserPossible(std::string& why) {
  why = "not in a browser";
  return false;
}

std::unique_ptr<pc::Display> MakeBrowserDisplay() { return nullptr; }

}  // namespace host
