#include "landscape/landscape.h"
#include "platform/host/startup.h"

int main(int argc, char** argv) {
  return host::RunProgram(argc, argv, {"landscape", landscape::kSummary}, landscape::LandscapeMain);
}
