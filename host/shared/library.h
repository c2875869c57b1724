// Libraries that the host loads at run time rather than links (SDL for the
// window, FFmpeg for videos), so that the programs start without them and
// run where they are missing.
#pragma once

#include <dlfcn.h>

#include <cstring>

namespace host {

// `name` of a loaded library as a function pointer of the declared type
// (POSIX guarantees that a dlsym result converts); false when it lacks it.
template <typename Function>
bool ResolveFunction(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return false;
  static_assert(sizeof(function) == sizeof(symbol));
  std::memcpy(&function, &symbol, sizeof(function));
  return true;
}

}  // namespace host
