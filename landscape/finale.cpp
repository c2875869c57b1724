// The finale.
#include "landscape/finale.h"

#include "landscape/draw.h"
#include "landscape/landscape.h"
#include "landscape/relief.h"
#include "landscape/tables.h"
#include "platform/pc.h"

namespace landscape {

const std::array<std::string_view, 16> ClosingPage = {
    "LAND",
    "March - May 1995",
    "",
    ".--------------------.",
    ".   /\\      /\\/\\     .",
    ".  /  \\/\\  /    \\    .       Height map and code by the zAR crew",
    ". /      \\/      \\/\\ .",
    "./  fractal relief  \\.",
    ".~~~~~~~~~~~~~~~~~~~~.",
    "",
    "This loader is an attempt to answer that age old question...",
    "\"Mommy... where do fractal landscapes come from?\"",
    "Now you know the facts of life....",
    "",
    "Now we just need to know which came first.. the chicken or the egg?",
    "",
};

namespace {

constexpr std::uint8_t kTagColour = 255;
constexpr int kTagLeft = 144;
constexpr int kTagTop = 180;
constexpr int kSinkPasses = 128;
constexpr std::uint16_t kShowMapMs = 2500;

// Every pixel of the 24x16 block is written, in the tag colour or black;
// each row from its rightmost pixel to its leftmost.
void DrawTag() {
  for (int i = 1; i <= static_cast<int>(GroupTag.size()); ++i) {
    const int glyph = static_cast<unsigned char>(GroupTag[i - 1]) * kGlyphRows;
    for (int r = 0; r < kGlyphRows; ++r) {
      const std::uint8_t row = GlyphFont[glyph + r];
      for (int b = 0; b <= 7; ++b) {
        const bool set = (row & BitMasks[b]) == BitMasks[b];
        PutPixel(static_cast<std::uint16_t>(kTagLeft + 8 * i + (7 - b)),
                 static_cast<std::uint16_t>(kTagTop + r), set ? kTagColour : 0);
      }
    }
  }
}

// The tag shows at once in the next odd palette entry at every pass, while
// every point sinks by c against its map height until all lie at 0, black.
void SinkRelief() {
  for (int k = 0; k < kSinkPasses; ++k) {
    const int c = 2 * k + 1;
    SetColourRegister(kTagColour, BasePalette[c * 3], BasePalette[c * 3 + 1],
                      BasePalette[c * 3 + 2]);
    DrawRelief(windowLeft, windowTop, static_cast<std::uint8_t>(c), true);
  }
}

void FadeTag() {
  for (int v = 63; v >= 0; --v) {
    WaitRetrace();
    const auto grey = static_cast<std::uint8_t>(v);
    SetColourRegister(kTagColour, grey, grey, grey);
  }
}

void RevealMap() {
  pc::Out(pc::kDacWriteIndex, 0);
  for (int i = 0; i < 768; ++i) pc::Out(pc::kDacData, 0);
  pc::CopyToFrame(HeightMap, kMapSize);
  LoadBasePalette();
}

// At step s colour c shows entry c - s, and black climbs from the bottom.
void SlidePaletteOut() {
  for (int s = 0; s <= 255; ++s) {
    WaitRetrace();
    for (int c = 0; c <= 255; ++c) {
      if (c < s) {
        SetColourRegister(static_cast<std::uint8_t>(c), 0, 0, 0);
      } else {
        const int entry = (c - s) * 3;
        SetColourRegister(static_cast<std::uint8_t>(c), BasePalette[entry], BasePalette[entry + 1],
                          BasePalette[entry + 2]);
      }
    }
  }
}

}  // namespace

void RunFinale() {
  SetColourRegister(kTagColour, 0, 0, 0);
  DrawTag();
  SinkRelief();
  FadeTag();
  RevealMap();
  pc::Delay(kShowMapMs);
  SlidePaletteOut();
  pc::SetVideoMode(pc::kTextMode);
  for (std::string_view line : ClosingPage) pc::CrtWriteLn(line);
  // Normally the keystroke that ended the flight; any others stay waiting.
  pc::ReadKey();
  pc::Halt(0);
}

}  // namespace landscape
