#include "memorial/memorial.h"
#include "platform/host/startup.h"

int main(int argc, char** argv) {
  return host::RunProgram(argc, argv, {"memorial", memorial::kSummary}, memorial::MemorialMain);
}
