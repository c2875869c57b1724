// Where DOS standard output goes, as the start-up decided it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace pc {

struct ConsoleRouting {
  std::FILE* dosStdout = nullptr;    // host stream for DOS standard output, or nullptr: the screen
  bool screenWhileShown = false;     // the screen instead, while the display shows it
  bool wentToHost = false;           // some DOS output was written to that stream
  std::uint8_t crtAttribute = 0x07;  // the run-time console's text attribute
};
extern ConsoleRouting consoleRouting;

// The run-time console takes the attribute under the cursor, blink cleared.
void TakeCrtAttributeFromScreen();

}  // namespace pc
