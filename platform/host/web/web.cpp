// The web display: the machine in a page's canvas. The program stays the
// blocking loop it is; at every refresh the display draws the picture and
// then gives the browser its turn with emscripten_sleep (ASYNCIFY unwinds
// the program's stack and rewinds it later), sleeping until the page's
// clock reaches the refresh's emulated time, as a window holds it to the
// wall clock. A blocking sleep in the clock would freeze the page instead,
// so the display is not Paced(), and a paused machine yields to the page
// in Idle.
//
// The page (web/page.js) hands the program Module.web: it
// puts the pixels into the canvas, holds the text screen as text, keeps
// the figures and snapshots of the run, queues the page's keys and tells
// when the visitor stopped the run.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/host/displays.h"
#include "platform/host/keymap.h"
#include "platform/host/scale.h"
#include "platform/host/screen.h"
#include "platform/host/textdump.h"
#include "platform/picture.h"

// RGBA pixels into the canvas, at the picture's own size.
EM_JS(void, PageDraw, (const std::uint32_t* pixels, int width, int height),
      { Module['web'].draw(pixels, width, height); });

// The characters of the text screen as UTF-8 lines; empty outside text mode.
EM_JS(void, PageText, (const char* text), { Module['web'].text(UTF8ToString(text)); });

// Refresh `refresh` is on the canvas; the program worked `busyMs` for it,
// and the machine runs at `speedPercent`.
EM_JS(void, PageRefreshed, (double refresh, double busyMs, int speedPercent),
      { Module['web'].refreshed(refresh, busyMs, speedPercent); });

// The machine stands paused at `speedPercent` (called once per refresh
// period while it does).
EM_JS(void, PagePaused, (int speedPercent), { Module['web'].paused(speedPercent); });

// The next key from the page, by its KeyboardEvent.key name or one of the
// host keys' names, into `name`; 0 when none is waiting.
EM_JS(int, PageNextKey, (char* name, int size), {
  const key = Module['web'].nextKey();
  if (key == null) return 0;
  stringToUTF8(key, name, size);
  return 1;
});

EM_JS(int, PageEndRequested, (), { return Module['web'].endRequested() ? 1 : 0; });

namespace host {
namespace {

// The page's keys that have no character, by their KeyboardEvent.key names
// (Tab stays the page's, to move between its controls).
struct NamedKey {
  std::string_view name;
  Key key;
};
// clang-format off
constexpr std::array<NamedKey, 25> kNamedKeys = {{
    {"Escape", Key::kEscape}, {"Enter", Key::kEnter}, {"Backspace", Key::kBackspace},
    {"ArrowUp", Key::kUp}, {"ArrowDown", Key::kDown},
    {"ArrowLeft", Key::kLeft}, {"ArrowRight", Key::kRight}, {"Home", Key::kHome},
    {"End", Key::kEnd}, {"PageUp", Key::kPageUp}, {"PageDown", Key::kPageDown},
    {"Insert", Key::kInsert}, {"Delete", Key::kDelete},
    {"F1", Key::kF1}, {"F2", Key::kF2}, {"F3", Key::kF3}, {"F4", Key::kF4}, {"F5", Key::kF5},
    {"F6", Key::kF6}, {"F7", Key::kF7}, {"F8", Key::kF8}, {"F9", Key::kF9}, {"F10", Key::kF10},
    {"F11", Key::kF11}, {"F12", Key::kF12},
}};
// clang-format on

// The keys the PC acts on itself, as the page names them: its Pause key
// and buttons, and the speed buttons (Ctrl+F11 and Ctrl+F12 on the page).
struct HostKey {
  std::string_view name;
  std::uint16_t key;
};
constexpr std::array<HostKey, 3> kHostKeys = {{
    {"Pause", pc::kPauseKey},
    {"Slower", pc::kSlowerKey},
    {"Faster", pc::kFasterKey},
}};

std::optional<std::uint16_t> KeystrokeForName(std::string_view name) {
  if (name.size() == 1) return KeystrokeForCharacter(static_cast<std::uint8_t>(name[0]));
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return KeystrokeForKey(named.key);
  }
  for (const HostKey& host : kHostKeys) {
    if (host.name == name) return host.key;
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
    PageRefreshed(static_cast<double>(machine.refreshes), emscripten_get_now() - resumedAt_,
                  pc::clock.speedPercent);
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

  // The page goes on while the machine stands: one refresh period of the
  // page's time given to the browser.
  void Idle(const pc::Machine&) override {
    PagePaused(pc::clock.speedPercent);
    emscripten_sleep(static_cast<unsigned>(pc::PeriodStart(1) / 1000000));
    resumedAt_ = emscripten_get_now();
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
    Transcribe(machine);
  }

  // Hands the page the text screen's characters when they differ from what
  // it holds (a blink of the cursor changes none).
  void Transcribe(const pc::Machine& machine) {
    std::string text = machine.mode == pc::kTextMode ? TextScreenLines(machine, false) : "";
    if (text == text_) return;
    text_ = std::move(text);
    PageText(text_.c_str());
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
  std::string text_;
  bool started_ = false;
  std::int64_t pageStart_ = 0;  // page clock (ns) at emulated time 0
  double resumedAt_ = emscripten_get_now();
};

// The longest side of the page's enlarged picture: a canvas of 4096x4096
// pixels is within every browser's limits.
constexpr int kLargestCanvasSide = 4096;

}  // namespace

std::unique_ptr<pc::Display> MakeWebDisplay() { return std::make_unique<WebDisplay>(); }

}  // namespace host

// The window's rule for the page's canvas: the integer factor by which a
// picture of `width` x `height` is enlarged with nearest pixels before the
// browser scales it smoothly into a 4:3 box of `boxWidth` x `boxHeight`
// device pixels.
extern "C" EMSCRIPTEN_KEEPALIVE int web_upscale_factor(int width, int height, int boxWidth,
                                                       int boxHeight) {
  return host::UpscaleFactor({width, height}, {boxWidth, boxHeight}, host::kLargestCanvasSide);
}
