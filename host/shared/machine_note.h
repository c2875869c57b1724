// What the machine is doing besides running, in the words that the window's
// title and the terminal's last row both use.
#pragma once

#include <string>

namespace host {

// Where the latest seek went (with `seek`: "at 12.5 s", or why it did
// nothing), the speed (with `speed`: "200% speed") and a pause ("paused: a
// key goes on"), in that order, joined by commas; "" when nothing is said.
std::string MachineNote(bool seek, bool speed);

}  // namespace host
