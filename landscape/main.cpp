/*
 * Hands the command line, the help text and the landscape functions to host::RunProgram, whose
 * result becomes the exit code.
 */
#include "host/startup.h"
#include "landscape/landscape.h"

int main(int argc, char** argv) {
  // The braced values go by position: name, summary, usage text, reset function.
  return host::RunProgram(
      argc, argv,
      {"landscape", landscape::kSummary,
       "  landscape     reads its height map from LANDSCAP.DTA in the current folder\n"
       "                (64000 bytes: 320x200, one height a byte), flies over it until a\n"
       "                key is pressed, then shows the whole map and a closing page.\n"
       "                mkland makes a map: mkland -o LANDSCAP.DTA (see mkland --help;\n"
       "                from the source folder, ./play mkland)\n",
       landscape::ResetLandscape},
      landscape::LandscapeMain);
}
