// landscape: a fractal-landscape loader. It reads a 320x200 height map,
// morphs a 40x40 patch of it into a perspective relief, flies the patch over
// the map until a key is pressed, and ends with a finale and a text page.
#pragma once

#include <cstdint>

namespace landscape {

// The program in one line, for its --help.
constexpr const char* kSummary = "a fractal landscape flown as a relief until a key is pressed";

constexpr int kMapWidth = 320;
constexpr std::uint16_t kMapSize = 64000;        // the bytes of a 320x200 map
constexpr std::uint16_t kHeightMapSize = 65535;  // the buffer that holds it

// The map, one byte per cell, each both a height and a colour index.
extern std::uint8_t* HeightMap;

inline std::uint8_t MapByte(int column, int row) { return HeightMap[row * kMapWidth + column]; }

// One colour register: the index, then red, green and blue.
void SetColourRegister(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// All 256 registers from BasePalette in one run from register 0.
void LoadBasePalette();

// Finds LANDSCAP.DTA and reads it into HeightMap; without it, the text page
// that asks for the file and exit code 1.
void LoadHeightMap();

// The program from start to exit.
void LandscapeMain();

// Every global of the program as at its start (all zero), so that a run
// can start again in the same process.
void ResetLandscape();

}  // namespace landscape
