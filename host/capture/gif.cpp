// The animated GIF: both modes fill one 640x480 frame with nearest pixels
// (320x200 doubled across and 2.4 times down, 720x400 at 8/9 across, the
// ninth column of every cell, blank or a repeat of the eighth, left out,
// and 1.2 times down), every frame stored as the rectangle that changed, in
// exact colours. GIF delays are whole centiseconds, so each frame's delay
// is the difference of its start and end times, each rounded from exact
// emulated time: the delays add up to the emulated time of the run within
// half a centisecond. The file loops for ever (the NETSCAPE2.0 block) and
// ends with a comment.
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "host/capture/encoder.h"
#include "host/capture/file.h"

namespace host {
namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr std::size_t kFramePixels = std::size_t{kFrameWidth} * kFrameHeight;

// Viewers slow frames shorter than 2 cs down; two refreshes last 2.85 cs.
constexpr std::int64_t kKeepEvery = 2;
constexpr std::int64_t kNanosecondsPerCs = 10'000'000;
constexpr std::int64_t kShortestDelay = 2 * kNanosecondsPerCs;
constexpr int kLongestDelay = 65535;  // a GIF delay is 16 bits

std::int64_t Centiseconds(std::int64_t nanoseconds) {
  return (nanoseconds + kNanosecondsPerCs / 2) / kNanosecondsPerCs;
}

// The first of `frameLength` frame pixels that shows picture pixel `index`
// of `pictureLength` or one after it: frame pixel x shows picture pixel
// x * pictureLength / frameLength.
int FrameIndex(int index, int pictureLength, int frameLength) {
  return (index * frameLength + pictureLength - 1) / pictureLength;
}

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The frame's rectangle that shows the picture's `changed` part.
Rect FrameRect(const pc::Picture& picture, const Damage& changed) {
  const int left = FrameIndex(changed.left, picture.width, kFrameWidth);
  const int right = FrameIndex(changed.right, picture.width, kFrameWidth);
  const int top = FrameIndex(changed.top, picture.height, kFrameHeight);
  const int bottom = FrameIndex(changed.bottom, picture.height, kFrameHeight);
  return {left, top, right - left, bottom - top};
}

// Up to 256 distinct colours and the index of each.
class ColourTable {
 public:
  ColourTable() { keys_.fill(kEmpty); }

  int Find(std::uint32_t colour) const {
    for (std::size_t slot = Slot(colour);; slot = (slot + 1) % kSlots) {
      if (keys_[slot] == colour) return indices_[slot];
      if (keys_[slot] == kEmpty) return -1;
    }
  }

  // False when the table is full.
  bool Add(std::uint32_t colour) {
    if (Find(colour) >= 0) return true;
    if (colours_.size() == 256) return false;
    std::size_t slot = Slot(colour);
    while (keys_[slot] != kEmpty) slot = (slot + 1) % kSlots;
    keys_[slot] = colour;
    indices_[slot] = static_cast<std::uint8_t>(colours_.size());
    colours_.push_back(colour);
    return true;
  }

  const std::vector<std::uint32_t>& Colours() const { return colours_; }

 private:
  static constexpr std::size_t kSlots = 1024;          // at most a quarter full
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  static std::size_t Slot(std::uint32_t colour) { return (colour * 0x9E3779B1u) >> 22; }

  std::array<std::uint32_t, kSlots> keys_;
  std::array<std::uint8_t, kSlots> indices_{};
  std::vector<std::uint32_t> colours_;
};

// A GIF colour map: the table padded with black to a power of two.
ColorMapObject* MapOf(const ColourTable& table) {
  const std::vector<std::uint32_t>& colours = table.Colours();
  ColorMapObject* map =
      GifMakeMapObject(1 << GifBitSize(static_cast<int>(colours.size())), nullptr);
  if (map == nullptr) return nullptr;
  for (int i = 0; i < map->ColorCount; ++i) {
    const std::uint32_t c = static_cast<std::size_t>(i) < colours.size() ? colours[i] : 0;
    map->Colors[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                      static_cast<GifByteType>(c)};
  }
  return map;
}

int WriteToFile(GifFileType* gif, const GifByteType* data, int length) {
  auto* file = static_cast<OutputFile*>(gif->UserData);
  return file->Write(data, static_cast<std::size_t>(length)) ? length : 0;
}

class GifEncoder final : public Encoder {
 public:
  GifEncoder(std::unique_ptr<OutputFile> file, GifFileType* gif)
      : file_(std::move(file)), gif_(gif), frame_(kFramePixels) {}
  ~GifEncoder() override { Remove(); }

  std::int64_t keepEvery() const override { return kKeepEvery; }
  std::int64_t shortest() const override { return kShortestDelay; }

  bool Add(const pc::Picture& picture, const Damage& changed, std::int64_t start,
           std::int64_t end) override {
    const bool first = !started_;
    Rect rect = first ? Rect{0, 0, kFrameWidth, kFrameHeight} : FrameRect(picture, changed);
    Scale(picture, rect);
    // A change the frame does not show (in the left-out ninth column)
    // still needs a frame for its time: one pixel, unchanged.
    if (rect.width <= 0 || rect.height <= 0) rect = {0, 0, 1, 1};
    if (!IndexRect(rect)) {
      // A colour the current table lacks: the whole frame's colours make
      // the new one. The first table is the global one; a frame with
      // another carries it as its local table.
      table_ = TableOf(frame_);
      IndexRect(rect);
    }
    if (first && !(PutScreen() && PutLoop())) return false;
    started_ = true;
    std::int64_t delay = Centiseconds(end) - Centiseconds(start);
    if (!PutFrame(rect, std::min<std::int64_t>(delay, kLongestDelay))) return false;
    // Longer than a GIF delay holds: the rectangle's first pixel again,
    // unchanged, carries the rest.
    for (delay -= kLongestDelay; delay > 0; delay -= kLongestDelay) {
      indices_.resize(1);
      if (!PutFrame({rect.left, rect.top, 1, 1}, std::min<std::int64_t>(delay, kLongestDelay)))
        return false;
    }
    return true;
  }

  bool Finish(const std::string& comment) override {
    const bool commented = Check(EGifPutComment(gif_, comment.c_str()) == GIF_OK);
    int error = 0;
    const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
    gif_ = nullptr;
    if (commented && !closed) Check(false, error);
    if (!(commented && closed && Check(file_->Close()))) return false;
    file_.reset();  // complete: Remove leaves it
    return true;
  }

  void Remove() override {
    if (gif_ != nullptr) {
      int error = 0;
      EGifCloseFile(gif_, &error);
      gif_ = nullptr;
    }
    if (file_) file_->Remove();
    file_.reset();
  }

  const std::string& why() const override { return why_; }

 private:
  // The frame's `rect` from the picture, nearest pixels.
  void Scale(const pc::Picture& picture, const Rect& rect) {
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      const std::uint32_t* in =
          &picture
               .pixels[static_cast<std::size_t>(y * picture.height / kFrameHeight) * picture.width];
      std::uint32_t* out = &frame_[static_cast<std::size_t>(y) * kFrameWidth];
      for (int x = rect.left; x < rect.left + rect.width; ++x)
        out[x] = in[x * picture.width / kFrameWidth];
    }
  }

  // The table of a whole frame (a mode-13h picture has at most 256 colours,
  // a text picture 16).
  static ColourTable TableOf(const std::vector<std::uint32_t>& frame) {
    ColourTable table;
    std::uint32_t last = 0xFFFFFFFF;
    for (const std::uint32_t colour : frame) {
      if (colour != last && !table.Add(colour)) break;
      last = colour;
    }
    return table;
  }

  // The colour indices of the frame's rectangle in the current table; false
  // when a colour is missing from it.
  bool IndexRect(const Rect& rect) {
    indices_.resize(static_cast<std::size_t>(rect.width) * rect.height);
    GifPixelType* out = indices_.data();
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      const std::uint32_t* row = &frame_[static_cast<std::size_t>(y) * kFrameWidth + rect.left];
      std::uint32_t last = 0xFFFFFFFF;
      int index = 0;
      for (int x = 0; x < rect.width; ++x) {
        if (row[x] != last) {
          index = table_.Find(last = row[x]);
          if (index < 0) return false;
        }
        *out++ = static_cast<GifPixelType>(index);
      }
    }
    return true;
  }

  bool PutScreen() {
    global_ = table_.Colours();
    ColorMapObject* map = MapOf(table_);
    EGifSetGifVersion(gif_, true);
    const bool ok = Check(map != nullptr &&
                          EGifPutScreenDesc(gif_, kFrameWidth, kFrameHeight, 8, 0, map) == GIF_OK);
    GifFreeMapObject(map);
    return ok;
  }

  // The application block that viewers read as "play again from the
  // start, for ever" (a loop count of 0).
  bool PutLoop() {
    static const char kApplication[] = "NETSCAPE2.0";
    static const GifByteType kLoopForEver[] = {1, 0, 0};
    return Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                 EGifPutExtensionBlock(gif_, 11, kApplication) == GIF_OK &&
                 EGifPutExtensionBlock(gif_, sizeof kLoopForEver, kLoopForEver) == GIF_OK &&
                 EGifPutExtensionTrailer(gif_) == GIF_OK);
  }

  // A frame of the indices in indices_.
  bool PutFrame(const Rect& rect, std::int64_t delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ColorMapObject* local = table_.Colours() == global_ ? nullptr : MapOf(table_);
    const bool started = Check(
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
        EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, local) ==
            GIF_OK);
    GifFreeMapObject(local);
    for (int y = 0; started && y < rect.height; ++y) {
      GifPixelType* line = &indices_[static_cast<std::size_t>(y) * rect.width];
      if (!Check(EGifPutLine(gif_, line, rect.width) == GIF_OK)) return false;
    }
    return started;
  }

  // False when `ok` is; why() then says why: the file's reason when a
  // write failed, else giflib's.
  bool Check(bool ok, int error = 0) {
    if (!ok && why_.empty()) {
      if (error == 0) error = gif_ != nullptr ? gif_->Error : E_GIF_ERR_WRITE_FAILED;
      why_ = !file_->why().empty() ? file_->why() : GifErrorString(error);
    }
    return ok;
  }

  std::unique_ptr<OutputFile> file_;
  GifFileType* gif_;
  bool started_ = false;
  std::vector<std::uint32_t> frame_;   // what a viewer shows after the frames written so far
  ColourTable table_;                  // the colours of the frames being written
  std::vector<std::uint32_t> global_;  // the GIF's global colour table
  std::vector<GifPixelType> indices_;  // the rectangle being written
  std::string why_;
};

}  // namespace

std::unique_ptr<Encoder> MakeGifEncoder(const RecordingFormat&, const std::string& path, VideoSize,
                                        std::string& error) {
  auto file = std::make_unique<OutputFile>();
  if (!file->Create(path, OutputFile::Existing::kRefuse)) {
    error = "cannot record to '" + path + "': " + file->why();
    return nullptr;
  }
  int gifError = 0;
  GifFileType* gif = EGifOpen(file.get(), WriteToFile, &gifError);
  if (gif == nullptr) {
    file->Remove();
    error = "cannot record to '" + path + "': " + GifErrorString(gifError);
    return nullptr;
  }
  return std::make_unique<GifEncoder>(std::move(file), gif);
}

namespace {

// giflib's words for `code`; it has none for some.
std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "not a GIF file that ends";
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The sub-blocks that follow an extension or an image's code, appended to
// `data` (when not null); false when the file ends early, or (with
// `tooLong` set) when `data` would grow past the longest comment.
bool ReadSubBlocks(GifFileType* gif, GifByteType* block, bool extension, std::string* data,
                   bool& tooLong) {
  while (block != nullptr) {
    if (data != nullptr) {
      tooLong = data->size() + block[0] > kLongestComment;
      if (tooLong) return false;
      data->append(reinterpret_cast<const char*>(block + 1), block[0]);
    }
    const int read = extension ? DGifGetExtensionNext(gif, &block) : DGifGetCodeNext(gif, &block);
    if (read != GIF_OK) return false;
  }
  return true;
}

}  // namespace

// Walks the file's records, the images' codes skipped undecoded.
std::optional<std::string> GifComment(int descriptor, std::string& why) {
  int error = 0;
  // giflib closes the descriptor it is given, also when it cannot open it.
  const int own = dup(descriptor);
  if (own < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileHandle(own, &error));
  if (!gif) {
    why = GifError(error);
    return std::nullopt;
  }
  std::string comment;
  bool tooLong = false;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    bool read = DGifGetRecordType(gif.get(), &record) == GIF_OK;
    if (read && record == TERMINATE_RECORD_TYPE) return comment;
    GifByteType* block = nullptr;
    if (read && record == IMAGE_DESC_RECORD_TYPE) {
      int codeSize = 0;
      read = DGifGetImageDesc(gif.get()) == GIF_OK &&
             DGifGetCode(gif.get(), &codeSize, &block) == GIF_OK &&
             ReadSubBlocks(gif.get(), block, false, nullptr, tooLong);
    } else if (read && record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      read = DGifGetExtension(gif.get(), &code, &block) == GIF_OK &&
             ReadSubBlocks(gif.get(), block, true,
                           code == COMMENT_EXT_FUNC_CODE ? &comment : nullptr, tooLong);
    } else {
      read = false;
    }
    if (tooLong) {
      why = "its metadata is longer than the " + std::to_string(kLongestComment) +
            " bytes a recording's may be";
      return std::nullopt;
    }
    if (!read) {
      why = GifError(gif->Error != 0 ? gif->Error : D_GIF_ERR_WRONG_RECORD);
      return std::nullopt;
    }
  }
}

}  // namespace host
