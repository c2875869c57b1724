// The web display: the machine in a page's canvas. The program stays the
// blocking loop it is; at every refresh the display draws the picture and
// then gives the browser its turn with emscripten_sleep (ASYNCIFY unwinds
// the program's stack and rewinds it later), sleeping until the page's
// clock reaches the refresh's emulated time, as a window holds it to the
// wall clock. A blocking sleep in the clock would freeze the page instead,
// so the display is not Paced().
//
// The page (platform/host/web/page.js) hands the program Module.web: it
// puts the pixels into the canvas, keeps the figures and snapshots of the
// run, queues the page's keys and tells when the visitor stopped the run.
#include "platform/host/displays.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/host/keymap.h"
#include "platform/picture.h"

// RGBA pixels into the canvas, at the picture's own size.
EM_JS(void, PageDraw, (const std::uint32_t* pixels, int width, int height),
      { Module['web'].draw(pixels, width, height); });

// Refresh `refresh` is on the canvas; the program worked `busyMs` for it.
EM_JS(void, PageRefreshed, (double refresh, double busyMs),
      { Module['web'].refreshed(refresh, busyMs); });

// The next key from the page, by its KeyboardEvent.key name, into `name`;
// 0 when none is waiting.
EM_JS(int, PageNextKey, (char* name, int size), {
  const key = Module['web'].nextKey();
  if (key == null) return 0;
  stringToUTF8(key, name, size);
  return 1;
});

EM_JS(int, PageEndRequested, (), { return Module['web'].endRequested() ? 1 : 0; });

namespace host {
namespace {

// The page's keys that have no character, by their KeyboardEvent.key names.
struct NamedKey {
  std::string_view name;
  Key key;
};
// clang-format off
constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"Escape", Key::kEscape}, {"Enter", Key::kEnter}, {"Backspace", Key::kBackspace},
    {"Tab", Key::kTab}, {"ArrowUp", Key::kUp}, {"ArrowDown", Key::kDown},
    {"ArrowLeft", Key::kLeft}, {"ArrowRight", Key::kRight}, {"Home", Key::kHome},
    {"End", Key::kEnd}, {"PageUp", Key::kPageUp}, {"PageDown", Key::kPageDown},
    {"Insert", Key::kInsert}, {"Delete", Key::kDelete},
    {"F1", Key::kF1}, {"F2", Key::kF2}, {"F3", Key::kF3}, {"F4", Key::kF4}, {"F5", Key::kF5},
    {"F6", Key::kF6}, {"F7", Key::kF7}, {"F8", Key::kF8}, {"F9", Key::kF9}, {"F10", Key::kF10},
    {"F11", Key::kF11}, {"F12", Key::kF12},
}};
// clang-format on

std::optional<std::uint16_t> KeystrokeForName(std::string_view name) {
  if (name.size() == 1) return KeystrokeForCharacter(static_cast<std::uint8_t>(name[0]));
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return KeystrokeForKey(named.key);
  }
  return std::nullopt;
}

// A canvas pixel is the bytes red, green, blue, alpha: the little-endian
// word 0xAABBGGRR.
constexpr std::uint32_t CanvasPixel(std::uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

// One refresh period in milliseconds.
constexpr double kRefreshMs = static_cast<double>(pc::PeriodStart(1)) / 1e6;

// The VGA blinks the text cursor at a sixteenth of the refresh rate: on
// for eight refreshes, off for eight.
constexpr int kCursorBlinkRefreshes = 8;

class WebDisplay final : public pc::Display {
 public:
  void Show(const pc::Machine& machine) override {
    Draw(machine, (machine.refreshes / kCursorBlinkRefreshes) % 2 == 0);
    PageRefreshed(static_cast<double>(machine.refreshes), emscripten_get_now() - resumedAt_);
    HoldToPageClock(machine.time);
  }

  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    char name[16];
    while (PageNextKey(name, sizeof name) != 0) {
      if (std::optional<std::uint16_t> key = KeystrokeForName(name)) keys.push_back(*key);
    }
  }

  bool EndRequested(int& status) const override {
    if (PageEndRequested() == 0) return false;
    status = 0;  // as when a window is closed
    return true;
  }

  // The page keeps what the program left on the screen; nothing blinks
  // once it has ended.
  void Finish(const pc::Machine& machine) override { Draw(machine, false); }
  bool ShowsFinalText() const override { return true; }

 private:
  // Draws the machine's picture unless the canvas already shows it: a text
  // page waiting for a key costs nothing then.
  void Draw(const pc::Machine& machine, bool cursor) {
    if (drawn_ && Unchanged(machine, cursor)) return;
    drawn_ = true;
    shown_.mode = machine.mode;
    if (machine.mode == pc::kGraphicsMode) {
      shown_.frame = machine.frame;
      shown_.dac = machine.dac;
      std::array<std::uint32_t, 256> colours;
      for (int i = 0; i < 256; ++i) colours[i] = CanvasPixel(pc::DacColour(machine, i));
      pixels_.resize(pc::kFrameSize);
      for (std::size_t i = 0; i < pc::kFrameSize; ++i) pixels_[i] = colours[machine.frame[i]];
      PageDraw(pixels_.data(), pc::kScreenWidth, pc::kScreenHeight);
    } else {
      shown_.text = machine.text;
      shown_.cursor = cursor;
      shown_.cursorColumn = machine.cursorColumn;
      shown_.cursorRow = machine.cursorRow;
      pc::RenderText(machine, cursor, text_);
      pixels_.resize(text_.pixels.size());
      std::transform(text_.pixels.begin(), text_.pixels.end(), pixels_.begin(), CanvasPixel);
      PageDraw(pixels_.data(), text_.width, text_.height);
    }
  }

  bool Unchanged(const pc::Machine& machine, bool cursor) const {
    if (shown_.mode != machine.mode) return false;
    if (machine.mode == pc::kGraphicsMode)
      return shown_.frame == machine.frame && shown_.dac == machine.dac;
    return shown_.text == machine.text && shown_.cursor == cursor &&
           shown_.cursorColumn == machine.cursorColumn && shown_.cursorRow == machine.cursorRow;
  }

  // Sleeps until the page's clock reaches emulated time `time`, and at
  // least yields once. More than two refreshes late (a hidden tab, a slow
  // machine), it starts again from now rather than catching up in a burst.
  void HoldToPageClock(std::int64_t time) {
    const double emulatedMs = static_cast<double>(time) / 1e6;
    const double now = emscripten_get_now();
    if (!started_ || now - (pageStart_ + emulatedMs) > 2 * kRefreshMs) {
      pageStart_ = now - emulatedMs;
      started_ = true;
    }
    const double wait = pageStart_ + emulatedMs - now;
    emscripten_sleep(wait > 0 ? static_cast<unsigned>(std::lround(wait)) : 0);
    resumedAt_ = emscripten_get_now();
  }

  // What the canvas shows, to tell when a refresh changes nothing.
  struct Shown {
    std::uint8_t mode = 0;
    std::array<std::uint8_t, pc::kFrameSize> frame{};
    std::array<std::uint8_t, 768> dac{};
    std::array<std::uint8_t, pc::kTextSize> text{};
    bool cursor = false;
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
  };
  Shown shown_;
  bool drawn_ = false;
  pc::Picture text_;
  std::vector<std::uint32_t> pixels_;
  bool started_ = false;
  double pageStart_ = 0;  // page clock (ms) at emulated time 0
  double resumedAt_ = emscripten_get_now();
};

}  // namespace

std::unique_ptr<pc::Display> MakeWebDisplay() { return std::make_unique<WebDisplay>(); }

}  // namespace host
