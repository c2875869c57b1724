/*
 * Turns the machine's frame into terminal escape sequences, appended to the caller's string;
 * nothing is sent from here and nothing is kept between calls. The sixel path writes the colour
 * registers first, then walks the scaled picture in bands of six rows, painting each band once per
 * colour found in it. The kitty path looks every pixel up in the palette, compresses the 24-bit
 * data, encodes it as base64 and cuts it into chunks.
 */
#include "host/terminal/graphics.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/picture.h"

namespace host {

namespace {

constexpr int kColours = 256;
constexpr int kBand = 6;  // a sixel is a column of six pixels
// A multiple of 4, so that no cut falls inside a four-digit base64 group.
constexpr std::size_t kKittyChunk = 4096;

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

// A run of one sixel character, with the repeat introducer when shorter.
void AppendRun(char sixel, int count, std::string& out) {
  // The introducer costs at least two bytes: three equal sixels take three bytes either way, while
  // four shrink to '!4' and the sixel.
  if (count > 3) {
    out += '!';
    AppendNumber(count, out);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// Sixel colour components are percentages.
int Percent(std::uint8_t component) { return (component * 100 + 31) / 63; }

void AppendBase64(const std::uint8_t* data, std::size_t size, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < size; i += 3) {
    // Bytes past the end count as zero and their digits become '=': a lone 0xFF gives "/w==".
    const std::uint32_t group = std::uint32_t{data[i]} << 16 |
                                (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0) |
                                (i + 2 < size ? data[i + 2] : 0u);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < size ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < size ? kDigits[group & 63] : '=';
  }
}

}  // namespace

PixelProtocol PixelProtocolNamed(const char* name) {
  if (name == nullptr) return PixelProtocol::kNone;
  if (std::strcmp(name, "sixel") == 0) return PixelProtocol::kSixel;
  if (std::strcmp(name, "kitty") == 0) return PixelProtocol::kKitty;
  return PixelProtocol::kNone;
}

void AppendSixelPicture(const pc::Machine& machine, int width, int height, std::string& out) {
  // DCS with transparent zero bits (every pixel is painted, black too),
  // square pixels, then the raster size and the colour registers.
  out += "\x1bP0;1;0q\"1;1;";
  AppendNumber(width, out);
  out += ';';
  AppendNumber(height, out);
  for (int i = 0; i < kColours; ++i) {
    out += '#';
    AppendNumber(i, out);
    out += ";2;";
    for (int c = 0; c < 3; ++c) {
      // Adding 31 rounds to nearest: 32 gives 3231 / 63 = 51, and 63 gives exactly 100.
      AppendNumber(Percent(machine.dac[i * 3 + c]), out);
      if (c < 2) out += ';';
    }
  }
  std::vector<int> sourceX(width);
  // Truncation keeps the index below the source width: at width 640, x 638 and 639 both give 319.
  for (int x = 0; x < width; ++x) sourceX[x] = x * pc::kScreenWidth / width;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kColours) * width);
  std::array<bool, kColours> used{};
  std::vector<int> colours;
  for (int top = 0; top < height; top += kBand) {
    // Which pixels of this band each colour covers, one bit per row.
    colours.clear();
    for (int dy = 0; dy < kBand && top + dy < height; ++dy) {
      const std::uint8_t* row =
          &machine.frame[static_cast<std::size_t>((top + dy) * pc::kScreenHeight / height) *
                         pc::kScreenWidth];
      for (int x = 0; x < width; ++x) {
        const std::uint8_t colour = row[sourceX[x]];
        std::uint8_t* line = &bits[static_cast<std::size_t>(colour) * width];
        // A colour's line is cleared when the colour first turns up in a band, so lines of absent
        // colours keep old bits but are not read.
        if (!used[colour]) {
          used[colour] = true;
          colours.push_back(colour);
          std::memset(line, 0, static_cast<std::size_t>(width));
        }
        line[x] = static_cast<std::uint8_t>(line[x] | (1 << dy));
      }
    }
    for (std::size_t k = 0; k < colours.size(); ++k) {
      const int colour = colours[k];
      used[colour] = false;
      const std::uint8_t* line = &bits[static_cast<std::size_t>(colour) * width];
      // A listed colour has at least one bit set, so end stays above 0; the blank tail needs no
      // sixels.
      int end = width;
      while (end > 0 && line[end - 1] == 0) --end;
      out += '#';
      AppendNumber(colour, out);
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && line[x + run] == line[x]) ++run;
        // Six bits give 0 to 63, so the characters run from '?' to '~'; bit 0 is the band's top
        // row.
        AppendRun(static_cast<char>('?' + line[x]), run, out);
        x += run;
      }
      if (k + 1 < colours.size()) out += '$';  // back to the band's start
    }
    if (top + kBand < height) out += '-';  // the next band
  }
  out += "\x1b\\";
}

void AppendKittyPicture(const pc::Machine& machine, int columns, int rows, std::string& out) {
  std::vector<std::uint8_t> rgb(pc::kFrameSize * 3);
  const pc::Palette palette = pc::Colours(machine);
  for (std::size_t i = 0; i < pc::kFrameSize; ++i) {
    const std::uint32_t colour = palette[machine.frame[i]];
    rgb[i * 3] = static_cast<std::uint8_t>(colour >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(colour);
  }
  // The worst-case size goes in as the buffer's capacity; compress2 replaces it with the length
  // really used, which the base64 step takes.
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 1);
  std::string data;
  AppendBase64(packed.data(), packedSize, data);
  // Image 1, placement 1, replaced each time; the cursor stays; q=2: no
  // answers, which would arrive as typed bytes.
  for (std::size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,s=320,v=200,o=z,i=1,p=1,q=2,C=1,c=";
      AppendNumber(columns, out);
      out += ",r=";
      AppendNumber(rows, out);
      out += ',';
    }
    // 10000 digits go out as 4096, 4096 and 1808, with m=0 on the last only.
    out += at + kKittyChunk < data.size() ? "m=1;" : "m=0;";
    out.append(data, at, kKittyChunk);
    out += "\x1b\\";
  }
}

void AppendKittyDelete(std::string& out) { out += "\x1b_Ga=d,d=I,i=1,q=2\x1b\\"; }

}  // namespace host
