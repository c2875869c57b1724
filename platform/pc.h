// The virtual PC as the programs see it: the services of the VGA card, the
// video BIOS, the BIOS keyboard buffer, DOS and the language run-time.
// This is the only header a program includes. Every service that took the
// PC time advances the emulated clock by its cost (platform/clock.cpp), so
// the programs keep the pace they had on the PC without ever measuring
// time themselves; Randomize, FirstArgument and Halt cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"

// The program's data segment: every global variable of a program is
// declared PC_DATA. The run keeps copies of these bytes with the machine
// (platform/rewind.h), so that a seek finds the program as it was.
#define PC_DATA [[gnu::section("pc_program_data")]]

namespace pc {

// ---- Display ---------------------------------------------------------------

constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;

// Video BIOS set-mode service (mode 13h or 03h).
void SetVideoMode(std::uint8_t mode);

// Port output: 3C8h sets the colour-register write index, 3C9h takes red,
// green and blue in turn (6 bits each); the index moves on after each blue.
void Out(std::uint16_t port, std::uint8_t value);

// Port input: 3DAh, the input status register; bit 3 is set during the
// vertical retrace.
std::uint8_t In(std::uint16_t port);

// Video BIOS read-pixel service: the byte at 16-bit offset 320 * row + column
// of the frame buffer (so column -1 or 320 reach the neighbouring rows).
inline std::uint8_t ReadPixel(std::uint16_t column, std::uint16_t row);

// Direct frame-buffer write at segment A000h; an offset at or past 64000
// lies outside the picture and is dropped.
inline void PokeFrame(std::uint16_t offset, std::uint8_t colour);

// Block copy into the frame buffer from offset 0 (at most 64000 bytes).
void CopyToFrame(const std::uint8_t* source, std::size_t count);

// Direct text-screen write at segment B800h (a character or attribute byte).
void PokeText(std::uint16_t offset, std::uint8_t value);

// ---- Keyboard --------------------------------------------------------------

// True while a keystroke waits in the BIOS buffer; never removes it.
inline bool KeyWaiting();

// Waits for a keystroke and removes it: scan code high, ASCII low.
std::uint16_t ReadKey();

// ---- Console ---------------------------------------------------------------

// DOS standard output (may be redirected by the host; see --console).
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// The run-time's screen console: always the screen, in the attribute that
// was under the cursor when the program started.
void CrtWrite(std::string_view text);
void CrtWriteLn(std::string_view text = {});

// ---- Time, chance, command line ---------------------------------------------

// Returns after `milliseconds` of emulated time.
void Delay(std::uint16_t milliseconds);

// Seeds the random generator (from --seed, else from the time of day).
void Randomize();

// A uniform integer from 0 to n - 1 (n >= 1).
inline std::uint16_t Random(std::uint16_t n);

// The first run of characters above code 32 in the DOS command tail.
std::string FirstArgument();

// ---- Files and memory -------------------------------------------------------

constexpr std::uint16_t kDosOk = 0;
constexpr std::uint16_t kDosFileNotFound = 2;
constexpr std::uint16_t kDosNoMoreFiles = 18;

// DOS find-first with the archive attribute: 0 when an ordinary or
// read-only file of that name (in any letter case) is in the current folder.
std::uint16_t FindFirst(std::string_view name);

using FileHandle = int;

// Opens an existing file for reading; a failure is a run-time error.
FileHandle OpenFile(std::string_view name);
std::uint32_t FileSize(FileHandle file);

// Reads up to `count` bytes; returns the count read (a short read is no error).
std::uint16_t BlockRead(FileHandle file, std::uint8_t* buffer, std::uint16_t count);

// Allocates a block from the DOS heap; too little memory is run-time error 203.
std::uint8_t* GetMem(std::uint16_t size);

// ---- Process ----------------------------------------------------------------

// Ends the program with an exit code.
[[noreturn]] void Halt(std::uint8_t code);

}  // namespace pc

// The services of the innermost loops, inline.
#include "platform/inline_services.h"
