// Recording what the display shows as an animated GIF (--record).
//
// Every second refresh (35 a second) is rendered as the display shows it,
// scaled to one 640x480 frame for both modes, and compared with the frame
// before it: an identical one only lengthens that frame, a different one
// is stored as the rectangle that changed, in exact colours. GIF delays are
// whole centiseconds, so each frame's delay is the difference of its start
// and end times, each rounded from exact emulated time: the delays add up
// to the emulated time of the run within half a centisecond.
#include "platform/host/capture/record.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/host/screen.h"
#include "platform/picture.h"

namespace host {
namespace {

// Both modes fill the same 4:3 frame with nearest pixels: 320x200 doubled
// across and 2.4 times down, 720x400 at 8/9 across (the ninth column of
// every cell, blank or a repeat of the eighth, is the one left out) and
// 1.2 times down.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr std::size_t kFramePixels = std::size_t{kFrameWidth} * kFrameHeight;

// Viewers slow frames shorter than 2 cs down; two refreshes last 2.85 cs.
constexpr std::int64_t kKeepEvery = 2;
constexpr int kShortestDelay = 2;
constexpr std::int64_t kNanosecondsPerCs = 10'000'000;
constexpr int kLongestDelay = 65535;  // a GIF delay is 16 bits

using Frame = std::vector<std::uint32_t>;  // 0xRRGGBB, row-major

void ScaleToFrame(const pc::Picture& picture, Frame& frame) {
  frame.resize(kFramePixels);
  std::array<int, kFrameWidth> columns;
  for (int x = 0; x < kFrameWidth; ++x) columns[x] = x * picture.width / kFrameWidth;
  int previous = -1;
  for (int y = 0; y < kFrameHeight; ++y) {
    const int row = y * picture.height / kFrameHeight;
    std::uint32_t* out = &frame[static_cast<std::size_t>(y) * kFrameWidth];
    if (row == previous) {
      std::copy_n(out - kFrameWidth, kFrameWidth, out);
      continue;
    }
    const std::uint32_t* in = &picture.pixels[static_cast<std::size_t>(row) * picture.width];
    for (int x = 0; x < kFrameWidth; ++x) out[x] = in[columns[x]];
    previous = row;
  }
}

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The smallest rectangle that holds every pixel in which the frames differ
// (empty when they are the same).
Rect Changes(const Frame& before, const Frame& after) {
  const auto row = [](const Frame& frame, int y) {
    return &frame[static_cast<std::size_t>(y) * kFrameWidth];
  };
  const auto same = [&](int y) {
    return std::memcmp(row(before, y), row(after, y), kFrameWidth * sizeof(std::uint32_t)) == 0;
  };
  int top = 0;
  while (top < kFrameHeight && same(top)) ++top;
  if (top == kFrameHeight) return {};
  int bottom = kFrameHeight - 1;
  while (same(bottom)) --bottom;
  int left = kFrameWidth - 1;
  int right = 0;
  for (int y = top; y <= bottom; ++y) {
    const std::uint32_t* a = row(before, y);
    const std::uint32_t* b = row(after, y);
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = kFrameWidth - 1;
    while (x > right && a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  right = std::max(right, left);
  return {left, top, right - left + 1, bottom - top + 1};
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

// The table of a whole frame (a mode-13h picture has at most 256 colours,
// a text picture 16).
ColourTable TableOf(const Frame& frame) {
  ColourTable table;
  std::uint32_t last = 0xFFFFFFFF;
  for (const std::uint32_t colour : frame) {
    if (colour != last && !table.Add(colour)) break;
    last = colour;
  }
  return table;
}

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

std::int64_t Centiseconds(std::int64_t nanoseconds) {
  return (nanoseconds + kNanosecondsPerCs / 2) / kNanosecondsPerCs;
}

class Recorder final : public pc::Observer {
 public:
  Recorder(GifFileType* gif, std::string path) : gif_(gif), path_(std::move(path)) {}
  ~Recorder() override { Close(); }

  void Refresh(const pc::Machine& machine) override {
    if (machine.refreshes % kKeepEvery != 0 || changes_.Look(machine, false).Empty()) return;
    const std::int64_t time = pc::RetraceStart(machine.refreshes);
    ScaleToFrame(pc::Render(machine), next_);
    if (pending_.empty()) {
      pending_.swap(next_);  // the first frame stands for the run from its start
    } else if (next_ != pending_) {
      Emit(Centiseconds(time) - Centiseconds(pendingStart_));
      pending_.swap(next_);
      pendingStart_ = time;
    }
  }

  // The machine as the program left it ends the recording: a text page
  // printed after the last refresh is its last frame.
  void Exit(const pc::Machine& machine) override {
    const std::int64_t end = machine.time;
    ScaleToFrame(pc::Render(machine), next_);
    if (pending_.empty()) {
      pending_.swap(next_);
    } else if (next_ != pending_) {
      // A last sample that would show for less than the shortest delay
      // gives way to the final picture.
      if (Centiseconds(end) - Centiseconds(pendingStart_) >= kShortestDelay) {
        Emit(Centiseconds(end) - Centiseconds(pendingStart_));
        pendingStart_ = end;
      }
      pending_.swap(next_);
    }
    Emit(Centiseconds(end) - Centiseconds(pendingStart_));
    Close();
  }

 private:
  // Writes the pending frame, shown for `delay` centiseconds.
  void Emit(std::int64_t delay) {
    if (failed_) return;
    const bool first = canvas_.empty();
    Rect rect = first ? Rect{0, 0, kFrameWidth, kFrameHeight} : Changes(canvas_, pending_);
    if (rect.width == 0) rect = {0, 0, 1, 1};
    if (first) canvas_.resize(kFramePixels);
    if (!IndexRect(rect)) {
      // A colour the current table lacks: the whole frame's colours make
      // the new one. The first table is the global one; a frame with
      // another carries it as its local table.
      table_ = TableOf(pending_);
      IndexRect(rect);
    }
    if (first && !PutScreen()) return;
    PutFrame(rect, std::min<std::int64_t>(delay, kLongestDelay));
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * kFrameWidth + rect.left;
      std::copy_n(&pending_[at], rect.width, &canvas_[at]);
    }
    // Longer than a GIF delay holds: the rectangle's first pixel again,
    // unchanged, carries the rest.
    for (delay -= kLongestDelay; delay > 0 && !failed_; delay -= kLongestDelay) {
      indices_.resize(1);
      PutFrame({rect.left, rect.top, 1, 1}, std::min<std::int64_t>(delay, kLongestDelay));
    }
  }

  // The colour indices of the pending frame's rectangle in the current
  // table; false when a colour is missing from it.
  bool IndexRect(const Rect& rect) {
    indices_.resize(static_cast<std::size_t>(rect.width) * rect.height);
    GifPixelType* out = indices_.data();
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      const std::uint32_t* row = &pending_[static_cast<std::size_t>(y) * kFrameWidth + rect.left];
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

  // A frame of the indices in indices_.
  void PutFrame(const Rect& rect, std::int64_t delay) {
    if (failed_) return;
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
      if (!Check(EGifPutLine(gif_, line, rect.width) == GIF_OK)) break;
    }
  }

  bool Check(bool ok) {
    if (!ok && !failed_) {
      failed_ = true;
      std::fprintf(stderr, "recording '%s' failed: %s\n", path_.c_str(),
                   GifErrorString(gif_->Error));
    }
    return ok;
  }

  void Close() {
    if (gif_ == nullptr) return;
    int error = 0;
    const bool empty = canvas_.empty();
    if (EGifCloseFile(gif_, &error) != GIF_OK && !failed_) {
      std::fprintf(stderr, "recording '%s' failed: %s\n", path_.c_str(), GifErrorString(error));
    }
    gif_ = nullptr;
    if (empty) std::remove(path_.c_str());  // the run never started: no picture at all
  }

  GifFileType* gif_;
  std::string path_;
  ChangeTracker changes_;  // against the last sample
  bool failed_ = false;
  Frame pending_;  // the frame waiting for its delay
  std::int64_t pendingStart_ = 0;
  Frame next_;                         // the newest sample
  Frame canvas_;                       // what a viewer shows after the frames written so far
  ColourTable table_;                  // the colours of the frames being written
  std::vector<std::uint32_t> global_;  // the GIF's global colour table
  std::vector<GifPixelType> indices_;  // the rectangle being written
};

}  // namespace

std::unique_ptr<pc::Observer> MakeRecorder(const std::string& path, std::string& error) {
  // Opened here rather than by giflib, which would make the file readable
  // by its owner only.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (file < 0) {
    error = "cannot write the recording '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  int gifError = 0;
  GifFileType* gif = EGifOpenFileHandle(file, &gifError);
  if (gif == nullptr) {
    close(file);
    error = "cannot write the recording '" + path + "': " + GifErrorString(gifError);
    return nullptr;
  }
  return std::make_unique<Recorder>(gif, path);
}

}  // namespace host
