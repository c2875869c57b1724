// The web display: the machine in a page's canvas. The program stays the
// blocking loop it is; at every refresh the display draws the picture and
// then gives the browser its turn (pc::SleepOutsideProgram: the program's
// fiber is switched out and the host's stack sleeps, ASYNCIFY unwinding
// both and rewinding them later), until the page's clock reaches the
// refresh's emulated time, as a window holds it to the wall clock. A
// blocking sleep in the clock would freeze the page instead, so the
// display is not Paced(), and a paused machine yields to the page in Idle.
// Once the program has ended the display keeps its last screen, and the
// page's timeline and seek keys still go about in the run.
//
// The page (page/page.js) hands the program Module.web: it
// puts the pixels into the canvas, holds the text screen as text, keeps
// the figures and snapshots of the run, queues the page's keys and seeks
// (its timeline goes to any instant, through the core's pc::SeekTo, as the
// seek keys do), says what the run tells (a replayed run's watch, a new
// run branched after a seek) and tells when the visitor stopped the run. A shared run comes to the
// program as --replay of its address. The page reads what an address names, the run so far and its
// address, and the checksums of the map and the machine through the
// functions exported below: it parses and writes no address itself.
#include "host/browser/browser.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/address.h"
#include "host/run/so_far.h"
#include "host/run/values.h"
#include "host/shared/keymap.h"
#include "host/shared/scale.h"
#include "host/shared/screen.h"
#include "host/shared/textdump.h"
#include "platform/checksum.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/picture.h"
#include "platform/program_stack.h"
#include "platform/rewind.h"
#include "platform/session.h"

// RGBA pixels into the canvas, at the picture's own size.
EM_JS(void, PageDraw, (const std::uint32_t* pixels, int width, int height),
      { Module['web']['draw'](pixels, width, height); });

// The characters of the text screen as UTF-8 lines; empty outside text mode.
EM_JS(void, PageText, (const char* text), { Module['web']['text'](UTF8ToString(text)); });

// Refresh `refresh` at emulated time `time` (ns) is on the canvas; the
// program worked `busyMs` for it, the machine runs at `speedPercent`, `keys`
// of the run's keys and `speeds` of its speed changes have happened, the
// process has taken `seeks` seeks, and `paused` when the machine stands (a
// seek made while paused shows its instant paused).
EM_JS(void, PageRefreshed,
      (double refresh, double time, double busyMs, int speedPercent, int keys, int speeds,
       int seeks, int paused),
      {
        Module['web']['refreshed'](refresh, time, busyMs, speedPercent, keys, speeds, seeks,
                                   paused);
      });

// The run has ended at emulated time `time` (ns), which a program waiting
// for a key may reach with no refresh shown since: its events are final,
// and the page reads them before the module exits.
EM_JS(void, PageFinished, (double time), { Module['web']['finished'](time); });

// The machine stands paused at `speedPercent` (called once per refresh
// period while it does).
EM_JS(void, PagePaused, (int speedPercent), { Module['web']['paused'](speedPercent); });

// The next of the page's inputs: a key by its KeyboardEvent.key name or
// one of the host keys' names into `name` (1), or a seek to the emulated
// instant `*seekTo` (ns; 2); 0 when none is waiting. A seek waits in the
// page while keys taken before it are still to be typed (`keysTaken`).
EM_JS(int, PageNextInput, (char* name, int size, int keysTaken, double* seekTo), {
  const input = Module['web']['nextInput'](keysTaken != 0);
  if (input == null) return 0;
  if (typeof input == 'string') {
    stringToUTF8(input, name, size);
    return 1;
  }
  HEAPF64[seekTo >> 3] = input;
  return 2;
});

EM_JS(int, PageEndRequested, (), { return Module['web']['endRequested']() ? 1 : 0; });

// The program has ended by itself with `status` at emulated time `time`
// (ns); the run stays, for seeks.
EM_JS(void, PageHeld, (int status, double time), { Module['web']['held'](status, time); });

// Something the visitor should know of the run (a replayed run's watch, a
// new run branched after a seek).
EM_JS(void, PageNotice, (const char* text), { Module['web']['notice'](UTF8ToString(text)); });

// A new run branched at emulated time `time` (ns): the run's future that
// the timeline showed is gone (the notice that follows says so).
EM_JS(void, PageBranched, (double time), { Module['web']['branched'](time); });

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
constexpr std::array<HostKey, 6> kHostKeys = {{
    {"Pause", pc::kPauseKey},
    {"Slower", pc::kSlowerKey},
    {"Faster", pc::kFasterKey},
    {"SeekBack", pc::kSeekBackKey},
    {"SeekAhead", pc::kSeekAheadKey},
    {"SeekStart", pc::kSeekStartKey},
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

// The seek keys that go about in a run that has ended: ahead of its end
// there is nothing.
bool SeeksBack(std::uint16_t key) { return key == pc::kSeekBackKey || key == pc::kSeekStartKey; }

class BrowserDisplay final : public pc::Display {
 public:
  void Show(const pc::Machine& machine) override {
    Draw(machine, pc::CursorShown(machine.refreshes));
    PageRefreshed(static_cast<double>(machine.refreshes), static_cast<double>(machine.time),
                  emscripten_get_now() - resumedAt_, pc::clock.speedPercent,
                  static_cast<int>(pc::session.keysEntered),
                  static_cast<int>(pc::session.speedsMade), static_cast<int>(pc::clock.seeks),
                  pc::clock.paused ? 1 : 0);
    HoldToPageClock(machine.refreshes, machine.time);
  }

  // The page's keys, or a seek when one waits once the keys taken before
  // it have been typed: the inputs after it wait for the run it shows.
  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    char name[16];
    double seekTo = 0;
    while (int input = PageNextInput(name, sizeof name, keys.empty() ? 0 : 1, &seekTo)) {
      if (input == 2) {
        pc::SeekTo(static_cast<std::int64_t>(seekTo));
        return;
      }
      if (std::optional<std::uint16_t> key = KeystrokeForName(name)) keys.push_back(*key);
    }
  }

  // The last screen stays until the visitor starts another run or stops
  // this one, or seeks: the timeline's seek is asked here, a seek key is
  // handed to the start-up. Other keys reach nobody.
  std::optional<std::uint16_t> KeepLastScreen(const pc::Machine& machine, int status) override {
    Draw(machine, false);
    PageHeld(status, static_cast<double>(machine.time));
    char name[16];
    double seekTo = 0;
    while (PageEndRequested() == 0) {
      while (int input = PageNextInput(name, sizeof name, 0, &seekTo)) {
        if (input == 2) {
          pc::SeekTo(static_cast<std::int64_t>(seekTo));
          if (pc::SeekAsked()) return std::nullopt;
          continue;
        }
        const std::optional<std::uint16_t> key = KeystrokeForName(name);
        if (key && SeeksBack(*key)) return key;
      }
      pc::SleepOutsideProgram(static_cast<unsigned>(pc::PeriodStart(1) / 1000000));
    }
    return std::nullopt;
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
    pc::SleepOutsideProgram(static_cast<unsigned>(pc::PeriodStart(1) / 1000000));
    resumedAt_ = emscripten_get_now();
  }

  // The page keeps what the program left on the screen; nothing blinks
  // once it has ended.
  void Finish(const pc::Machine& machine) override {
    Draw(machine, false);
    PageFinished(static_cast<double>(machine.time));
  }
  bool ShowsFinalText() const override { return true; }

  void Notice(const std::string& text) override { PageNotice(text.c_str()); }
  // The page hears of the branch, then its words (the notice).
  void RunBranched(std::int64_t at) override {
    PageBranched(static_cast<double>(at));
    pc::Display::RunBranched(at);
  }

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

  // Sleeps until the page's clock reaches emulated time `time` of refresh
  // `refresh`, and at least yields once. A refresh that does not follow the
  // last one shown (a seek made the run again) holds the clock from now.
  void HoldToPageClock(std::int64_t refresh, std::int64_t time) {
    const auto now = static_cast<std::int64_t>(emscripten_get_now() * 1e6);
    const bool following = refresh == lastRefresh_ + 1;
    pageStart_ = following ? pc::PacedStart(pageStart_, now, time) : now - time;
    lastRefresh_ = refresh;
    const double wait = static_cast<double>(pageStart_ + time - now) / 1e6;
    pc::SleepOutsideProgram(wait > 0 ? static_cast<unsigned>(std::lround(wait)) : 0);
    resumedAt_ = emscripten_get_now();
  }

  ChangeTracker changes_;
  pc::Picture picture_;
  std::vector<std::uint32_t> pixels_;
  std::string text_;
  std::int64_t lastRefresh_ = -1;  // the refresh shown last
  std::int64_t pageStart_ = 0;     // page clock (ns) at emulated time 0
  double resumedAt_ = emscripten_get_now();
};

// The longest side of the page's enlarged picture: a canvas of 4096x4096
// pixels is within every browser's limits.
constexpr int kLargestCanvasSide = 4096;

// `text` as a JSON string.
std::string Json(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += {'\\', c};
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

template <typename Number>
std::string Json(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : "null";
}

std::string Json(const std::vector<std::int64_t>& times) {
  std::string json;
  for (const std::int64_t time : times) {
    if (!json.empty()) json += ',';
    json += std::to_string(time);
  }
  return "[" + json + "]";
}

std::string Json(const std::vector<pc::SpeedChange>& changes) {
  std::string json;
  for (const pc::SpeedChange& change : changes) {
    json += json.empty() ? "[" : ",[";
    json += std::to_string(change.time) + "," + std::to_string(change.speedPercent) + "]";
  }
  return "[" + json + "]";
}

// Text for the page, which reads it (UTF8ToString) before the next call.
const char* ForThePage(std::string text) {
  static std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

}  // namespace

bool BrowserPossible(std::string&) { return true; }

std::unique_ptr<pc::Display> MakeBrowserDisplay() { return std::make_unique<BrowserDisplay>(); }

}  // namespace host

// The window's rule for the page's canvas: the integer factor by which a
// picture of `width` x `height` is enlarged with nearest pixels before the
// browser scales it smoothly into a 4:3 box of `boxWidth` x `boxHeight`
// device pixels.
extern "C" EMSCRIPTEN_KEEPALIVE int web_upscale_factor(int width, int height, int boxWidth,
                                                       int boxHeight) {
  return host::UpscaleFactor({width, height}, {boxWidth, boxHeight}, host::kLargestCanvasSide);
}

// What the address `address` names, as JSON for the page: {"problem"}
// with the words that refuse it, or the run's {"program", "args", "seed",
// "speed", "timeout" (ns), "mapseed", "map", "events" (whether it has keys
// or speed changes to replay), "keys" (their instants, ns), "last" (the
// instant of the last of them, ns)}, null where it has none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_run_of(const char* address) {
  std::string why;
  const std::optional<pc::Run> run = host::ReadRunAddress(address, why);
  if (!run) return host::ForThePage("{\"problem\":" + host::Json(why) + "}");
  std::int64_t last = 0;
  for (const std::int64_t key : run->keys) last = std::max(last, key);
  for (const pc::SpeedChange& change : run->speedChanges) last = std::max(last, change.time);
  const bool events = !run->keys.empty() || !run->speedChanges.empty();
  return host::ForThePage(
      "{\"program\":" + host::Json(run->program) + ",\"args\":" + host::Json(run->commandTail) +
      ",\"seed\":" + host::Json(run->seed) + ",\"speed\":" + std::to_string(run->speedPercent) +
      ",\"timeout\":" + host::Json(run->timeout) + ",\"mapseed\":" + host::Json(run->mapSeed) +
      ",\"map\":" + host::Json(run->map) + ",\"events\":" + (events ? "true" : "false") +
      ",\"keys\":" + host::Json(run->keys) + ",\"last\":" + std::to_string(last) + "}");
}

// The run so far, as JSON for the page: {"address" (its query, naming the
// page's map as made from `mapSeed` when that is 0 or more), "keys" (their
// instants, ns), "speeds" ([instant, percent] each), "seed", "speed" (at
// the start), "timeout" (ns, or null), "console" ("screen" or "stdout")}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_run_so_far(double mapSeed) {
  pc::Run run = host::RunSoFar();
  run.mapSeed.reset();
  if (mapSeed >= 0) run.mapSeed = static_cast<std::uint32_t>(mapSeed);
  const bool toHost = run.console == pc::Console::kStdout;
  return host::ForThePage(
      "{\"address\":" + host::Json(host::RunAddress(run)) + ",\"keys\":" + host::Json(run.keys) +
      ",\"speeds\":" + host::Json(run.speedChanges) + ",\"seed\":" + host::Json(run.seed) +
      ",\"speed\":" + std::to_string(run.speedPercent) + ",\"timeout\":" + host::Json(run.timeout) +
      ",\"console\":" + (toHost ? "\"stdout\"" : "\"screen\"") + "}");
}

// Emulated ns as seconds the way the host options read them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_seconds_text(double ns) {
  return host::ForThePage(host::SecondsText(static_cast<std::int64_t>(ns)));
}

// The address of a fresh run of `program` with the command tail `tail`
// (a program the page's visitor chose), with the seed, speed and time-out
// of the run `address` names (none: ""); a run it names no seed for takes
// the time of day's, as the PC does.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_fresh_run(const char* address, const char* program,
                                                          const char* tail) {
  std::string why;
  const std::optional<pc::Run> named =
      *address != '\0' ? host::ReadRunAddress(address, why) : std::nullopt;
  pc::Run run;
  run.program = program;
  run.commandTail = tail;
  if (named) {
    run.seed = named->seed;
    run.speedPercent = named->speedPercent;
    run.timeout = named->timeout;
  }
  if (!run.seed) run.seed = pc::TimeOfDaySeed();
  return host::ForThePage(host::RunAddress(run));
}

// Decimal seconds as the host options read them, in emulated ns; -1 for
// anything else (a player's poster= takes them).
extern "C" EMSCRIPTEN_KEEPALIVE double web_seconds_of(const char* text) {
  const std::optional<std::int64_t> ns = host::ParseSeconds(text);
  return ns ? static_cast<double>(*ns) : -1;
}

// The CRC-32 of the `size` bytes of a map at `bytes`, as a run that reads
// them all names its map.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t web_map_checksum(const std::uint8_t* bytes,
                                                               std::size_t size) {
  return pc::Crc32({bytes, size});
}

// The machine's checksum as it is now, which the page's test compares with
// a native run's.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t web_machine_checksum() {
  return pc::MachineChecksum(pc::machine);
}

// The memory that seeking keeps now (bytes), which the page's test tells.
extern "C" EMSCRIPTEN_KEEPALIVE double web_seeking_bytes() {
  return static_cast<double>(pc::CurrentRewindFigures().bytes);
}
