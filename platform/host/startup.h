// The start-up: parses the host options, builds the display, runs a
// program's entry and turns its exit or run-time error into the exit status.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"

namespace pc {

using Entry = void (*)();

struct ProgramInfo {
  const char* name;     // "memorial"
  const char* summary;  // one line for --help
};

// main(): RunProgram(argc, argv, {"memorial", "..."}, MemorialMain).
int RunProgram(int argc, char** argv, const ProgramInfo& info, Entry entry);

// The same with the arguments as strings and extra observers (tests).
int RunProgram(const std::vector<std::string>& args, const ProgramInfo& info, Entry entry,
               const std::vector<pc::Observer*>& observers = {});

}  // namespace pc
