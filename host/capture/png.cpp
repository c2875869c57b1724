/*
 * Turns a picture into an RGB PNG on disk. WritePng creates the file and hands libpng a callback
 * and one row buffer; Encode feeds it row by row, and the encoded bytes come back through the
 * callback into the file. Place follows only a successful Encode; otherwise the file is removed.
 */
#include "host/capture/png.h"

#include <png.h>

#include <vector>

#include "host/capture/file.h"

namespace host {
namespace {

// png_error does not return: it jumps back to the setjmp in Encode, which then returns false.
void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
  if (!file->Write(data, length)) png_error(png, "write failed");
}

// Given no flush function, libpng may use its own, which takes the io pointer for a FILE*.
void FlushNothing(png_structp) {}

// The PNG of `picture` through `png`; false when libpng failed.
bool Encode(png_structp png, png_infop info, const pc::Picture& picture,
            std::vector<png_byte>& row) {
  // libpng reports errors by longjmp: nothing here lives past it but `row`,
  // allocated by the caller.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Red is in bits 16 to 23: 0x123456 becomes the bytes 0x12, 0x34, 0x56.
      const std::uint32_t pixel = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      row[x * 3] = static_cast<png_byte>(pixel >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const pc::Picture& picture, std::string* why,
              OutputFile::Existing existing) {
  OutputFile file;
  bool written = false;
  if (file.Create(path, existing)) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
    if (info != nullptr) {
      png_set_write_fn(png, &file, WriteToFile, FlushNothing);
      written = Encode(png, info, picture, row);
    }
    png_destroy_write_struct(&png, &info);
  }
  if (written && file.Place()) return true;
  // The file's own reason comes first, since a failed write also surfaces as a libpng error.
  if (why != nullptr) *why = file.why().empty() ? "the PNG library failed" : file.why();
  file.Remove();
  return false;
}

}  // namespace host
