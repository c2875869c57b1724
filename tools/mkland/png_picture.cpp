// PNG pictures through libpng's row reader, with limits on what a file can
// make it allocate. A grey picture holds heights: its samples are taken by
// value at every depth (fewer than 8 bits widened to 8), whatever gamma
// the file declares, and transparency lays them on black in proportion.
// A colour picture becomes its luminance as libpng's simplified reader
// makes it (the transforms it sets for 8-bit grey and 16-bit linear grey
// output, and transparency laid on black): 8-bit files as 8-bit grey,
// 16-bit files as 16-bit linear grey. The simplified reader itself takes
// no limits and decodes a whole picture at once.
#include "tools/mkland/png_picture.h"

#include <png.h>

#include <array>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/mkland/png_compose.h"

namespace mkland {
namespace {

// The most one chunk may make libpng allocate (libpng's usual default,
// enough for any colour profile), whatever libpng was built with.
constexpr png_alloc_size_t kMostChunkBytes = 8'000'000;

// How transparent pixels reach the map: not at all (the picture has no
// alpha, or libpng takes it out), or laid on black after libpng's
// transforms: in sRGB light (8-bit grey made from colour), or in
// proportion to alpha (heights, and 16-bit linear grey made from colour).
enum class Compose { kNone, kSrgbGrey, kInProportion };

struct Plan {
  bool wide = false;  // 16-bit samples
  Compose compose = Compose::kNone;
};

// libpng's state for one picture, and where its errors are kept.
struct Reader {
  explicit Reader(Input& from) : input(from) {}
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Input& input;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::array<char, 160> message{};  // libpng's last error
};

void OnError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
  std::snprintf(reader->message.data(), reader->message.size(), "%s", message);
  png_longjmp(png, 1);
}

// As in the simplified reader, a warning is no error.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, std::size_t count) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->input.Read(out, count) != count) png_error(png, "read beyond end of data");
}

// Runs the libpng calls of `step`; false when libpng reported an error.
// Nothing with a destructor may live in `step`, since libpng leaves it by
// a long jump.
template <typename Step>
bool Guarded(Reader& reader, Step&& step) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  step();
  return true;
}

// The chunks that shape the pixels; all others (text, for one, which can
// claim any length) are skipped unread, as the simplified reader skips
// them after the header.
void SkipOtherChunks(png_structp png) {
  static constexpr png_byte kUsed[] = {'b', 'K', 'G', 'D', '\0', 'c', 'H', 'R', 'M', '\0',
                                       'g', 'A', 'M', 'A', '\0', 'i', 'C', 'C', 'P', '\0',
                                       's', 'B', 'I', 'T', '\0', 's', 'R', 'G', 'B', '\0'};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kUsed, sizeof kUsed / 5);
}

// The file's gamma as libpng holds it once the default is set: the gamma
// or sRGB chunk's, else linear for 16-bit files.
png_fixed_point FileGamma(const Reader& reader) {
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(reader.png, reader.info, &gamma) == 0) return PNG_GAMMA_LINEAR;
  return gamma;
}

bool GammaSignificant(png_fixed_point gamma) {
  constexpr png_fixed_point kThreshold = 5000;  // libpng's PNG_GAMMA_THRESHOLD_FIXED
  return gamma < PNG_FP_1 - kThreshold || gamma > PNG_FP_1 + kThreshold;
}

// A grey picture's transforms: its samples as they are, widened to 8
// bits, with transparency as an alpha channel.
Plan SetGreyTransforms(const Reader& reader, bool alpha) {
  Plan plan;
  plan.wide = png_get_bit_depth(reader.png, reader.info) == 16;
  png_set_expand(reader.png);
  if (alpha) plan.compose = Compose::kInProportion;
  return plan;
}

// The simplified reader's transforms for grey output from colour (its
// png_image_read_direct, for formats PNG_FORMAT_GRAY and
// PNG_FORMAT_LINEAR_Y without a background colour), in its order.
Plan SetColourTransforms(const Reader& reader, bool alpha) {
  png_structp png = reader.png;
  Plan plan;
  plan.wide = png_get_bit_depth(png, reader.info) == 16;

  png_set_expand(png);
  // libpng cannot both turn colour into grey and lay transparency on black
  // when gamma is corrected, so that is done after it.
  bool composeAfter = alpha;
  png_set_rgb_to_gray_fixed(png, PNG_ERROR_ACTION_NONE, PNG_RGB_TO_GRAY_DEFAULT,
                            PNG_RGB_TO_GRAY_DEFAULT);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, plan.wide ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  int mode = plan.wide && alpha ? PNG_ALPHA_STANDARD : PNG_ALPHA_PNG;
  // For 8-bit output the gamma always counts; for linear output only when
  // the file's is not near 1.
  if (composeAfter && plan.wide) {
    if (!GammaSignificant(FileGamma(reader))) {
      composeAfter = false;
    } else {
      mode = PNG_ALPHA_PNG;
    }
  }
  if (composeAfter) {
    plan.compose = plan.wide ? Compose::kInProportion : Compose::kSrgbGrey;
  } else if (alpha) {
    png_set_strip_alpha(png);  // already multiplied in by libpng
  }
  png_set_alpha_mode_fixed(png, mode, plan.wide ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  return plan;
}

Plan SetTransforms(const Reader& reader) {
  const png_byte type = png_get_color_type(reader.png, reader.info);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(reader.png, reader.info, PNG_INFO_tRNS) != 0;
  const Plan plan = (type & PNG_COLOR_MASK_COLOR) != 0 ? SetColourTransforms(reader, alpha)
                                                       : SetGreyTransforms(reader, alpha);
  if (plan.wide && std::endian::native == std::endian::little) png_set_swap(reader.png);
  return plan;
}

// One row as libpng gives it (grey, with alpha when it is still to be
// laid on black) into `count` grey samples.
void ToSamples(const Plan& plan, const std::uint8_t* row, std::size_t count,
               std::uint16_t* samples) {
  const auto wide = [row](std::size_t i) {
    std::uint16_t value;
    std::memcpy(&value, row + 2 * i, sizeof value);
    return value;
  };
  const std::uint16_t most = plan.wide ? 65535 : 255;
  for (std::size_t x = 0; x < count; ++x) {
    switch (plan.compose) {
      case Compose::kNone:
        samples[x] = plan.wide ? wide(x) : row[x];
        break;
      case Compose::kSrgbGrey:
        samples[x] = GreyOnBlack(row[2 * x], row[2 * x + 1]);
        break;
      case Compose::kInProportion:
        samples[x] = plan.wide ? InProportionOnBlack(wide(2 * x), wide(2 * x + 1), most)
                               : InProportionOnBlack(row[2 * x], row[2 * x + 1], most);
        break;
    }
  }
}

// The header's size, from the IHDR chunk that must come first, so that a
// picture too large is refused before libpng reads anything.
bool HeaderSizeFits(Input& input, std::string& error) {
  const std::span<const std::uint8_t> start = input.Ahead(24);
  if (start.size() < 24 || std::memcmp(&start[12], "IHDR", 4) != 0) return true;  // libpng's to say
  const auto number = [&](std::size_t at) {
    return png_uint_32{start[at]} << 24 | png_uint_32{start[at + 1]} << 16 |
           png_uint_32{start[at + 2]} << 8 | start[at + 3];
  };
  return SizeFits(number(16), number(20), error);
}

// The bytes of one pixel in the rows libpng gives.
std::size_t PixelBytes(const Plan& plan) {
  return (plan.compose == Compose::kNone ? 1 : 2) * (plan.wide ? 2 : 1);
}

// The next row libpng gives (of the picture, or of the current pass of an
// interlaced one) into `row`, png_get_rowbytes long.
bool ReadRow(Reader& reader, std::vector<std::uint8_t>& row) {
  std::uint8_t* bytes = row.data();
  return Guarded(reader, [&] { png_read_row(reader.png, bytes, nullptr); });
}

bool ReadRows(Reader& reader, const Plan& plan, const PictureShape& shape, PictureSink& sink) {
  std::vector<std::uint8_t> row(png_get_rowbytes(reader.png, reader.info));
  std::vector<std::uint16_t> samples(shape.width);
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    if (!ReadRow(reader, row)) return false;
    ToSamples(plan, row.data(), samples.size(), samples.data());
    sink.Row(samples);
  }
  return true;
}

// An interlaced picture comes in seven passes, the last of which is every
// odd row whole. The first six are kept as libpng gives them (half the
// picture, at its own depth), and each even row is put together from them
// as the last pass brings the odd rows.
bool ReadInterlaced(Reader& reader, const Plan& plan, const PictureShape& shape,
                    PictureSink& sink) {
  constexpr int kLastPass = 6;
  const std::size_t pixelBytes = PixelBytes(plan);
  std::vector<std::uint8_t> row(png_get_rowbytes(reader.png, reader.info));
  std::array<std::vector<std::uint8_t>, kLastPass> passes;
  for (int pass = 0; pass < kLastPass; ++pass) {
    const std::size_t columns = PNG_PASS_COLS(shape.width, pass);
    const std::size_t count = PNG_PASS_ROWS(shape.height, pass);
    for (std::size_t y = 0; columns != 0 && y < count; ++y) {
      if (!ReadRow(reader, row)) return false;
      passes[pass].insert(passes[pass].end(), row.begin(),
                          row.begin() + static_cast<std::ptrdiff_t>(columns * pixelBytes));
    }
  }
  std::vector<std::uint16_t> samples(shape.width);
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    if (PNG_ROW_IN_INTERLACE_PASS(y, kLastPass)) {
      if (!ReadRow(reader, row)) return false;
    } else {
      for (std::uint32_t x = 0; x < shape.width; ++x) {
        int pass = 0;
        while (!PNG_ROW_IN_INTERLACE_PASS(y, pass) || !PNG_COL_IN_INTERLACE_PASS(x, pass)) ++pass;
        const std::size_t passRow = (y - PNG_PASS_START_ROW(pass)) >> PNG_PASS_ROW_SHIFT(pass);
        const std::size_t passColumn = (x - PNG_PASS_START_COL(pass)) >> PNG_PASS_COL_SHIFT(pass);
        const std::size_t at = passRow * PNG_PASS_COLS(shape.width, pass) + passColumn;
        std::memcpy(&row[x * pixelBytes], &passes[pass][at * pixelBytes], pixelBytes);
      }
    }
    ToSamples(plan, row.data(), samples.size(), samples.data());
    sink.Row(samples);
  }
  return true;
}

}  // namespace

bool DecodePng(Input& input, PictureSink& sink, std::string& error) {
  if (!HeaderSizeFits(input, error)) return false;
  Reader reader(input);
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
  if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) {
    error = "out of memory for the PNG reader";
    return false;
  }
  const auto damaged = [&] {
    error = std::string("damaged PNG picture (") + reader.message.data() + ")";
    return false;
  };
  png_set_read_fn(reader.png, &reader, OnRead);
  png_set_user_limits(reader.png, kMostSide, kMostSide);
  png_set_chunk_malloc_max(reader.png, kMostChunkBytes);
  png_set_benign_errors(reader.png, 1);
  SkipOtherChunks(reader.png);
  if (!Guarded(reader, [&] { png_read_info(reader.png, reader.info); })) return damaged();

  Plan plan;
  if (!Guarded(reader, [&] {
        plan = SetTransforms(reader);
        png_read_update_info(reader.png, reader.info);
      })) {
    return damaged();
  }
  // What the rows will hold, checked before any is read into a buffer
  // sized for it.
  const png_byte channels = plan.compose == Compose::kNone ? 1 : 2;
  if (png_get_channels(reader.png, reader.info) != channels ||
      png_get_bit_depth(reader.png, reader.info) != (plan.wide ? 16 : 8)) {
    std::snprintf(reader.message.data(), reader.message.size(), "unexpected transformation");
    return damaged();
  }
  const PictureShape shape{png_get_image_width(reader.png, reader.info),
                           png_get_image_height(reader.png, reader.info),
                           plan.wide ? 65535u : 255u};
  sink.Begin(shape);
  const bool read = png_get_interlace_type(reader.png, reader.info) == PNG_INTERLACE_NONE
                        ? ReadRows(reader, plan, shape, sink)
                        : ReadInterlaced(reader, plan, shape, sink);
  return read || damaged();
}

}  // namespace mkland
