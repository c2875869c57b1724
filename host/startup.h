// The start-up: parses the host options, prepares the outputs, chooses the
// display, runs a program's entry and turns its end into the exit status.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"

namespace host {

// A program's entry: its main on the virtual PC.
using Entry = void (*)();

struct ProgramInfo {
  const char* name;        // "memorial"
  const char* summary;     // one line for --help
  const char* usage = "";  // the program's own arguments, files and keys, for --help
  Entry reset = nullptr;   // puts the program's globals as at its start
};

// main(): return RunProgram(argc, argv, {"memorial", "...", "...", ResetMemorial},
// MemorialMain);
int RunProgram(int argc, char** argv, const ProgramInfo& info, Entry entry);

// The same with the arguments as strings and extra observers (tests).
int RunProgram(const std::vector<std::string>& args, const ProgramInfo& info, Entry entry,
               const std::vector<pc::Observer*>& observers = {});

}  // namespace host
