// memorial: the memorial loader of The Lantern Chamber. A heading, a valley
// of random pixels, drops that trickle down and pile up, the board's name,
// a parade of chompers that sweeps the screen black, and a closing page; or,
// with "/?", the credits list.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace memorial {

// The program in one line, for its --help.
constexpr const char* kSummary = "memorial loader of The Lantern Chamber";

// ---- Main sequence (sequence.cpp) -------------------------------------------

// True from the start until the single-drip phase has run to its end; picks
// the early-exit message or the closing page.
extern bool notFinished;

// The BIOS keyboard buffer's head and tail differ; never removes the key.
bool KeyWaiting();

// The frame-buffer byte at linear offset 320 * y + x, through the video
// BIOS: x = -1, 320 and 321 reach the neighbouring rows.
std::uint8_t ReadPixel(std::int16_t x, std::int16_t y);

// A direct frame-buffer write at the same linear offset.
void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour);

// The program: credits with "/?", otherwise the scene and the end text.
void MemorialMain();

// Every global of the program as at its start (all zero), so that a run
// can start again in the same process.
void ResetMemorial();

// ---- Scene (scene.cpp) ------------------------------------------------------

// The colour whose pixels the sweeps turn into 0.
constexpr std::uint8_t HiddenColour = 143;

// A rectangle of pixels, bounds inclusive.
struct Box {
  std::int16_t left, right, top, bottom;
};
constexpr Box kOpeningSweep = {0, 319, 1, 199};
constexpr Box kTitleSweep = {200, 260, 10, 30};

// Turns every pixel of HiddenColour in `box` into 0, column by column.
void SweepHidden(const Box& box);

// The depth of the valley below row 195 at column x: (sqrt(160) - sqrt(x))^2.
std::int16_t GroundDepth(std::int16_t x);

void DrawOpening();
void DrawTitle();

// ---- Drip simulation (drips.cpp) --------------------------------------------

constexpr std::uint8_t DeadColour = 100;

struct Drop {
  std::int16_t x;
  std::int16_t y;
  std::int16_t prevX;  // where the drop was last drawn, erased at its next step
  std::int16_t prevY;
  bool stuck;  // at rest, or waiting to be spawned
  std::uint8_t colour;
};

// Drops 1 to 75 (Drops[0] is drop 1, also the drip of the single-drip phase).
constexpr int kDropCount = 75;
extern std::array<Drop, kDropCount> Drops;
extern std::uint16_t dripCount;
extern std::uint16_t spawnAttempts;

void ResetDrops();

// Steps 2 to 5 of a single drip: spawn if at rest, one row down, draw, rest.
void MoveSingleDrip(Drop& drop);

// Returns true as soon as a key is waiting; false after the fifth drip.
bool RunSingleDrips();

// One drop's turn in a rain frame: spawn, step and rest test.
void MoveRainDrop(Drop& drop);

// One pass over drops 1 to 75.
void RainFrame();

// Rain frames until a key is waiting after one.
void RunRain();

// ---- Chomper parade (parade.cpp) --------------------------------------------

constexpr int kStripWidth = 320;
constexpr int kStripHeight = 19;
extern const std::array<std::uint8_t, kStripWidth * kStripHeight> ChomperStrip;

// The parade's state: step number, frame drawn, direction, hold counter.
extern std::int16_t paradeStep;
extern std::uint8_t chomperFrame;
extern bool closing;
extern std::uint8_t hold;

// Puts the parade at its start: step 0, frame 0, closing.
void StartParade();

// Draws the next step of all eleven bands; true when it was step 320.
bool ParadeStep();

void RunChomperParade();

// ---- Text pages (text_pages.cpp) --------------------------------------------

struct PageLine {
  std::string_view text;
  bool lineEnd;
};

extern const std::array<std::string_view, 24> CreditsFirstScreen;
extern const std::array<std::string_view, 18> CreditsSecondScreen;
extern const std::array<PageLine, 23> ClosingPage;
constexpr std::string_view kEarlyExitMessage = "You didn't let the loader finish!";

void ShowCreditsPage();
void ShowEndText();

}  // namespace memorial
