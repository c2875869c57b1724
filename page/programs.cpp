// The page's module runs either program: the page starts a fresh instance
// of the module for every run, with the program's name first on the
// command line, so that each run begins from its program's first state as
// a process would.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "host/startup.h"
#include "landscape/landscape.h"
#include "memorial/memorial.h"

namespace {

// `poster`: the emulated instant (ns) a player's poster shows when the run
// names none, one where the program is at work rather than the black
// screen it starts on: memorial's pile of drops, landscape's flight.
struct Program {
  host::ProgramInfo info;
  host::Entry entry;
  std::int64_t poster;
};

constexpr Program kPrograms[] = {
    {{"memorial", memorial::kSummary, "", memorial::ResetMemorial},
     memorial::MemorialMain,
     8'000'000'000},
    {{"landscape", landscape::kSummary, "", landscape::ResetLandscape},
     landscape::LandscapeMain,
     10'000'000'000},
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE double web_poster_instant(const char* name) {
  for (const Program& program : kPrograms) {
    if (std::string_view(name) == program.info.name) return static_cast<double>(program.poster);
  }
  return 0;
}

// loaders PROGRAM [host options] [program arguments]
int main(int argc, char** argv) {
  const std::string_view name = argc > 1 ? argv[1] : "";
  for (const Program& program : kPrograms) {
    // The program's name stands where a process has its own.
    if (name == program.info.name) {
      return host::RunProgram(argc - 1, argv + 1, program.info, program.entry);
    }
  }
  std::fprintf(stderr, "loaders: no program '%.*s' (memorial or landscape)\n",
               static_cast<int>(name.size()), name.data());
  return 2;
}
