// Test access to the virtual PC: put the machine in a known state and
// script its inputs, so that a program's functions can run inside a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace pc::testing {

// A fresh machine as at program start (text mode, empty buffers, clock 0),
// with no display and no observers, DOS standard output to the screen; the
// random generator seeded with `seed`; `commandTail` as the DOS command tail.
void ResetMachine(std::uint32_t seed = 1, const std::string& commandTail = {});

// Replace Random(n) by a scripted source (empty function: the generator).
void SetRandomSource(std::function<std::uint16_t(std::uint16_t)> source);

// A keystroke enters the BIOS buffer now.
void PressKey(std::uint16_t key = kSpaceBar);

// A space-bar keystroke enters the BIOS buffer at emulated time `nanoseconds`.
void PressKeyAt(std::int64_t nanoseconds);

// Moves the run on to emulated time `time` (not before the present, at
// most pc::kLongestRun) at once, as if it had idled there: the refreshes
// on the way counted but not shown, the events due by then passed at the
// next service, a paced display's host time moved on as far.
void MoveClockTo(std::int64_t time);

}  // namespace pc::testing
