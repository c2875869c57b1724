// The main sequence: graphics mode, palette, the map, then the intro, the
// flight and the finale, which ends the program.
#include "landscape/landscape.h"

#include <algorithm>
#include <string_view>

#include "landscape/draw.h"
#include "landscape/finale.h"
#include "landscape/intro.h"
#include "landscape/relief.h"
#include "landscape/tables.h"
#include "platform/pc.h"

namespace landscape {

PC_DATA std::uint8_t* HeightMap = nullptr;

namespace {

constexpr std::string_view kDataFile = "landscap.dta";

[[noreturn]] void AskForDataFile() {
  pc::SetVideoMode(pc::kTextMode);
  pc::CrtWriteLn("Please place LANDSCAP.DTA in the current directory");
  pc::CrtWriteLn("so this program can work.");
  pc::CrtWriteLn("Exiting errorcode 1");
  pc::Halt(1);
}

}  // namespace

void SetColourRegister(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue) {
  pc::Out(pc::kDacWriteIndex, index);
  pc::Out(pc::kDacData, red);
  pc::Out(pc::kDacData, green);
  pc::Out(pc::kDacData, blue);
}

void LoadBasePalette() {
  pc::Out(pc::kDacWriteIndex, 0);
  for (std::uint8_t value : BasePalette) pc::Out(pc::kDacData, value);
}

void LoadHeightMap() {
  if (pc::FindFirst(kDataFile) != pc::kDosOk) AskForDataFile();
  // The file is only read, so a read-only one serves as well.
  const pc::FileHandle file = pc::OpenFile(kDataFile);
  // Only the first 64000 bytes are ever shown: a longer file gives those
  // (a 16-bit count of its whole size would wrap and read too little), and
  // a shorter one leaves zeros, height and colour 0, after its end.
  const auto count =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(pc::FileSize(file), kMapSize));
  std::fill_n(HeightMap, kHeightMapSize, std::uint8_t{0});
  pc::BlockRead(file, HeightMap, count);
}

void ResetLandscape() {
  HeightMap = nullptr;
  MorphPoints = nullptr;
  ReliefGrid = {};
  windowLeft = 0;
  windowTop = 0;
  driftX = 0;
  driftY = 0;
  frameCount = 0;
}

void LandscapeMain() {
  SetVideoMode(pc::kGraphicsMode);
  HeightMap = pc::GetMem(kHeightMapSize);
  LoadBasePalette();
  LoadHeightMap();
  RunIntro();
  FlyRelief();
  RunFinale();
}

}  // namespace landscape
