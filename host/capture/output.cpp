/*
 * Reports an output's first failed write on standard error.
 */
#include "host/capture/output.h"

#include <cstdio>

#include "host/escaped.h"
#include "host/options.h"

namespace host {

void Output::Fail(const std::string& file, const std::string& why, const char* consequence) {
  // The exchange sets and tests in one step: of two threads failing together, one prints.
  if (failed_.exchange(true)) return;
  std::fprintf(stderr, "%s: cannot write '%s': %s (%s)\n", program_.c_str(), Escaped(file).c_str(),
               why.c_str(), consequence);
}

}  // namespace host
