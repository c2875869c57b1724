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
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/host/displays.h"
#include "platform/host/keymap.h"
#include "platform/host/screen.h"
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

class WebDisplay final : public pc::Display {
 public:
  void Show(const pc::Machine& machine) override {
    Draw(machine, pc::CursorShown(machine.refreshes));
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

  bool Visible() const override { return true; }

 private:
  // Draws the machine's picture unless the canvas already shows it: a text
  // page waiting for a key costs nothing then.
  void Draw(const pc::Machine& machine, bool cursor) {
    if (changes_.Look(machine, cursor).Empty()) return;
    pc::Render(machine, cursor, picture_);
    pixels_.resize(picture_.pixels.size());
    std::transform(picture_.pixels.begin(), picture_.pixels.end(), pixels_.begin(), CanvasPixel);
    PageDraw(pixels_.data(), picture_.width, picture_.height);
  }

  // Sleeps until the page's clock reaches emulated time `time`, and at
  // least yields once.
  void HoldToPageClock(std::int64_t time) {
    const auto now = static_cast<std::int64_t>(emscripten_get_now() * 1e6);
    pageStart_ = started_ ? pc::HeldStart(pageStart_, now, time) : now - time;
    started_ = true;
    const double wait = static_cast<double>(pageStart_ + time - now) / 1e6;
    emscripten_sleep(wait > 0 ? static_cast<unsigned>(std::lround(wait)) : 0);
    resumedAt_ = emscripten_get_now();
  }

  ChangeTracker changes_;
  pc::Picture picture_;
  std::vector<std::uint32_t> pixels_;
  bool started_ = false;
  std::int64_t pageStart_ = 0;  // page clock (ns) at emulated time 0
  double resumedAt_ = emscripten_get_now();
};

}  // namespace

std::unique_ptr<pc::Display> MakeWebDisplay() { return std::make_unique<WebDisplay>(); }

}  // namespace host
