/*
 * Starts the memorial program through host::RunProgram and returns its result as the exit code.
 */
#include "host/startup.h"
#include "memorial/memorial.h"

int main(int argc, char** argv) {
  // MemorialMain takes no parameters: it tests for "/?" through pc::FirstArgument, not through
  // argv.
  return host::RunProgram(
      argc, argv,
      {"memorial", memorial::kSummary,
       "  memorial      plays the memorial scene: drops trickle down and pile up until\n"
       "                a key is pressed, then the parade sweeps the screen and the\n"
       "                closing page follows (a key during the first drops: a short note)\n"
       "  memorial /?   shows the credits; a key turns to their second page\n",
       memorial::ResetMemorial},
      memorial::MemorialMain);
}
