// A program for testing the start-up from outside: its first argument says
// what it does on the virtual PC.
#include <string>

#include "host/startup.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/testing.h"

namespace {

// Random pixels until a key is waiting, then text mode and one line.
void Pixels() {
  pc::SetVideoMode(pc::kGraphicsMode);
  pc::Randomize();
  while (!pc::KeyWaiting()) {
    for (int i = 0; i < 100; ++i)
      pc::PokeFrame(pc::Random(64000), static_cast<std::uint8_t>(pc::Random(256)));
  }
  pc::SetVideoMode(pc::kTextMode);
  pc::CrtWriteLn("done");
}

void ProbeMain() {
  const std::string what = pc::FirstArgument();
  if (what == "write") {
    for (int i = 0; i < 3; ++i) pc::WriteLn("line " + std::to_string(i));
  } else if (what == "crt") {
    pc::CrtWriteLn("on the screen");
  } else if (what == "halt") {
    pc::Halt(7);
  } else if (what == "wait") {
    pc::ReadKey();
    pc::WriteLn("key");
  } else if (what == "pixels") {
    Pixels();
  } else if (what == "memory") {
    for (;;) pc::GetMem(65535);
  } else if (what == "longest") {  // left waiting for a key at the end of the clock
    pc::SetVideoMode(pc::kGraphicsMode);
    pc::testing::MoveClockTo(pc::kLongestRun - 500'000'000);
    pc::ReadKey();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return host::RunProgram(argc, argv, {"probe", "tests the virtual PC"}, ProbeMain);
}
