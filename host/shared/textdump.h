// The text screen written out to a host stream at the end of a run, so
// that the last page stays where the person sees it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace host {

// The used rows (trailing blank rows and trailing blanks dropped), CP437 as
// UTF-8, in ANSI colours when `colour`.
std::string TextScreenLines(const pc::Machine& machine, bool colour);

}  // namespace host
