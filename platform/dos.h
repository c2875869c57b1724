// The DOS side of the run: the command tail, the current folder, the random
// generator's state, the heap, and the run-time's error report.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pages.h"

namespace pc {

struct DosState {
  std::string commandTail;
  std::optional<std::uint32_t> seed;                         // --seed, else the time of day
  std::uint32_t randSeed = 0;                                // the generator's state
  std::function<std::uint16_t(std::uint16_t)> randomSource;  // tests only
  std::uint32_t heapUsed = 0;  // bytes of the heap handed out, whole paragraphs
  // The host folder that DOS sees as its current folder (--dos-dir). A file
  // the program looks for and that folder lacks, in any letter case, is
  // looked for in `fallbackFolder` (the files installed beside the programs,
  // such as the default map; "" for none) and seen as though it were in the
  // current folder: the program still sees one folder.
  std::string folder = ".";
  std::string fallbackFolder;
  // The data of the run, as a recording names it: the CRC-32 of the bytes
  // the program read from the first file it opened (landscape's map),
  // nullopt until it opened one; and whether it has read from it.
  std::optional<std::uint32_t> dataChecksum;
  bool dataRead = false;
};
extern DosState dos;

// Where in the run-time a failure was found: shown as the segment of the
// error report's code location.
enum class RunTimeUnit : std::uint16_t { kConsole = 1, kFiles = 2, kHeap = 3 };

// A run-time error ends the program: "Runtime error N at SSSS:OOOO."
struct RunTimeError {
  std::uint16_t code;
  RunTimeUnit unit;
};

// What Randomize seeds the generator with when no seed was given: the
// time of day in hundredths of a second.
std::uint32_t TimeOfDaySeed();

[[noreturn]] void RaiseRunError(std::uint16_t code, RunTimeUnit unit);

// The DOS error code for a host errno.
std::uint16_t DosErrorOf(int error);

// The report line, without line end.
std::string RunErrorReport(const RunTimeError& error);

// Closes every file the program opened (at the end of a run).
void CloseFiles();

// DOS's part of a saved point of the run: the generator, how much of the
// heap is in use (its bytes are HeapInUse()), the data read so far, and
// where each open file reads on.
struct DosMark {
  std::uint32_t randSeed;
  std::uint32_t heapUsed;
  std::optional<std::uint32_t> dataChecksum;
  bool dataRead;
  std::vector<off_t> fileOffsets;
};
DosMark MarkDos();
void ReturnDosTo(const DosMark& mark);
MemoryRegion HeapInUse();

}  // namespace pc
