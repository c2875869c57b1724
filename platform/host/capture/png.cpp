/*
 * Encodes a picture as an RGB PNG through libpng, one converted row at a time, with success and
 * failure meeting at the same cleanup at the end.
 */
#include "platform/host/capture/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace host {

bool WritePng(const std::string& path, const pc::Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Allocated before setjmp: libpng reports errors by longjmp.
  std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
  bool written = false;
  // setjmp gives 0 when first called; a libpng error in the block returns here with a nonzero
  // value, which skips to the cleanup with `written` still false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const std::uint32_t pixel = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
        // The casts keep the low byte, so 0x123456 is stored as 0x12, 0x34, 0x56, and bits above
        // 23 are dropped.
        row[x * 3] = static_cast<png_byte>(pixel >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(pixel);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that the file is closed even after an error; its result counts because
  // flushing the last buffered bytes can fail.
  return std::fclose(file) == 0 && written;
}

}  // namespace host
