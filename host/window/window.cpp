// The window display. SDL2, loaded at run time, shows mode 13h through the
// colour registers and text mode as a VGA draws it, both on the 4:3 shape
// of a CRT in a resizable window, enlarged by a whole factor with nearest
// pixels and then scaled smoothly, so that pixels stay crisp at any size
// (presenter.h). The window's keys become BIOS keystrokes; the player's own
// keys (Pause, Ctrl+F11/F12 for the speed, Ctrl+Left/Right/Home to seek,
// F12 for a picture, Alt+Enter for fullscreen) never reach the program.
// When the program ends, the window keeps its last screen until a key;
// Ctrl+Left and Ctrl+Home then seek, from its end or to its start.
// When the window opens is the start-up's choice (displays.cpp).
#include "host/window/window.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "host/capture/png.h"
#include "host/escaped.h"
#include "host/shared/machine_note.h"
#include "host/shared/scale.h"
#include "host/shared/scaler.h"
#include "host/shared/screen.h"
#include "host/shared/signals.h"
#include "host/window/keys.h"
#include "host/window/presenter.h"
#include "host/window/sdl.h"
#include "platform/clock.h"
#include "platform/picture.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Size kGraphicsSize{pc::kScreenWidth, pc::kScreenHeight};
constexpr std::chrono::seconds kPointerLinger{2};
constexpr std::chrono::seconds kSeekNoteLinger{3};
constexpr std::chrono::seconds kNoticeLasts{2};
constexpr std::chrono::seconds kRunNoticeLasts{5};  // a replay that differs: read, not glanced at

const char* ProgramName() { return program_invocation_short_name; }

// The title says what the window is doing when it is not simply running
// (for a while after a seek, where the seek went; its speed; a pause), and
// the file being recorded.
std::string Title(bool ended, bool seekNoted, const std::string& recording) {
  const std::string name = ProgramName();
  const std::string recorded = recording.empty() ? "" : ", recording " + recording;
  if (ended) {
    // A seek refused while the screen is held leaves it held: say why.
    const std::string refused = seekNoted && pc::clock.seekRefused != nullptr
                                    ? std::string(" (") + pc::clock.seekRefused + ")"
                                    : "";
    return name + " has ended" + refused + recorded + ": a key closes the window";
  }
  const std::string note = MachineNote(seekNoted, pc::clock.speedPercent != 100);
  return (note.empty() ? name : name + " (" + note + ")") + recorded;
}

// Where F12's pictures go: LOADERS_PICTURE_DIR; else the folder the
// program was started from when it can be written (not an installed
// share folder); else the person's pictures folder, XDG_PICTURES_DIR or
// ~/Pictures, made when missing.
std::filesystem::path PictureFolder() {
  namespace fs = std::filesystem;
  if (const char* chosen = std::getenv("LOADERS_PICTURE_DIR"); chosen != nullptr && *chosen)
    return chosen;
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (!error && access(current.c_str(), W_OK | X_OK) == 0) return current;
  fs::path pictures;
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg != nullptr && *xdg) {
    pictures = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
    pictures = fs::path(home) / "Pictures";
  } else {
    return current;
  }
  fs::create_directories(pictures, error);
  return pictures;
}

// The picture as the window shows it in its 4:3 `area` (enlarged by a
// whole factor with nearest pixels, then smoothed to the area), into the
// first free NAME-NNN.png of the picture folder, made new as recordings
// are (a name that is taken, by a file or a link even to nothing, is
// never written through); what became of it, for the title.
std::string SavePicture(const pc::Machine& machine, bool cursor, Size area) {
  namespace fs = std::filesystem;
  const fs::path folder = PictureFolder();
  const pc::Picture picture = pc::Render(machine, cursor);
  const Size size{picture.width, picture.height};
  pc::Picture shown;
  shown.width = area.width;
  shown.height = area.height;
  shown.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
  Scaler scaler;
  scaler.Prepare(size, area, UpscaleFactor(size, area, std::max(area.width, area.height)));
  scaler.Draw(picture.pixels.data(), reinterpret_cast<std::uint8_t*>(shown.pixels.data()),
              area.width * static_cast<int>(sizeof(std::uint32_t)));
  for (int number = 1; number <= 999; ++number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03d.png", ProgramName(), number);
    const std::string path = Escaped((folder / name).string());
    std::string why;
    if (WritePng((folder / name).string(), shown, &why, OutputFile::Existing::kRefuse)) {
      std::fprintf(stderr, "%s: picture saved in %s\n", ProgramName(), path.c_str());
      return "saved " + path;
    }
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder / name, error))) continue;  // taken: the next name
    std::fprintf(stderr, "%s: cannot write %s: %s\n", ProgramName(), path.c_str(), why.c_str());
    return "cannot save " + path + ": " + why;
  }
  const std::string where = Escaped(folder.string());
  std::fprintf(stderr, "%s: no free picture name in %s\n", ProgramName(), where.c_str());
  return "no free picture name in " + where;
}

class WindowDisplay final : public pc::Display {
 public:
  WindowDisplay(const SdlApi& sdl, const HostOptions& options)
      : sdl_(sdl),
        fullscreen_(options.fullscreen),
        scale_(options.scale),
        recording_(std::filesystem::path(options.record).filename().string()) {}
  ~WindowDisplay() override {
    CloseWindow();
    sdl_.SDL_Quit();
  }

  void ModeSet(const pc::Machine&) override { redraw_ = true; }

  void Show(const pc::Machine& machine) override {
    cursorOn_ = pc::CursorShown(machine.refreshes);
    Refresh(machine);
  }

  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    keys.insert(keys.end(), keys_.begin(), keys_.end());
    keys_.clear();
  }

  bool EndRequested(int& status) const override {
    if (closed_) status = 0;
    return closed_;
  }

  void Idle(const pc::Machine& machine) override {
    Refresh(machine);
    pc::Display::Idle(machine);  // the rest of the period
  }

  bool Visible() const override { return true; }

  bool Paced() const override { return true; }

  // The last screen stays, without a cursor, until a key, the window's
  // close or a signal that ends the run, or until a seek key, which goes
  // on with the run made again. Keys typed for the ended program reach
  // nobody.
  std::optional<std::uint16_t> KeepLastScreen(const pc::Machine& machine, int) override {
    ended_ = true;
    cursorOn_ = false;
    redraw_ = true;
    keys_.clear();
    heldSeek_.reset();
    while (!heldSeek_ && !dismissed_ && !closed_ && PendingEndSignal() == 0) Idle(machine);
    ended_ = !heldSeek_;
    return heldSeek_;
  }

  void Finish(const pc::Machine&) override { CloseWindow(); }

  void Notice(const std::string& text) override { Notice(text, kRunNoticeLasts); }

  // Opens the window; false, with SDL's reason in `why`, when it cannot.
  bool OpenWindow(std::string& why) {
    const Size size = StartingSize();
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = sdl_.SDL_CreateWindow(ProgramName(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    size.width, size.height, flags);
    if (window_ != nullptr) renderer_ = CreateRenderer(sdl_, window_);
    if (renderer_ == nullptr) {
      why = sdl_.SDL_GetError();
      CloseWindow();
      return false;
    }
    presenter_ = std::make_unique<Presenter>(sdl_, renderer_);
    sdl_.SDL_SetWindowMinimumSize(window_, kGraphicsSize.width, kGraphicsSize.height);
    sdl_.SDL_StartTextInput();
    lastMotion_ = Clock::now();
    return true;
  }

 private:
  // The first size: --scale's multiple of 320x240, made smaller (and said
  // so) where the desktop has no room for it, or the largest one that fits
  // the desktop with room to spare.
  Size StartingSize() const {
    SDL_Rect bounds{};
    Size desktop;
    if (sdl_.SDL_GetDisplayUsableBounds(0, &bounds) == 0) desktop = {bounds.w, bounds.h};
    if (scale_ == 0) return StartingWindowSize(desktop);
    const int scale = ScaleThatFits(scale_, desktop);
    if (scale != scale_) {
      std::fprintf(stderr,
                   "%s: --scale=%d (%dx%d) is larger than the screen's %dx%d: the window opens "
                   "at --scale=%d\n",
                   ProgramName(), scale_, scale_ * kScaleUnit.width, scale_ * kScaleUnit.height,
                   desktop.width, desktop.height, scale);
    }
    return {scale * kScaleUnit.width, scale * kScaleUnit.height};
  }

  void CloseWindow() {
    presenter_.reset();
    if (renderer_ != nullptr) sdl_.SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) sdl_.SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
  }

  // Events, the title, the pointer, and the picture when it changed.
  void Refresh(const pc::Machine& machine) {
    PumpEvents(machine);
    if (pc::clock.seeks != seeksNoted_) {
      seeksNoted_ = pc::clock.seeks;
      seekNotedAt_ = Clock::now();
    }
    const bool seekNoted = seeksNoted_ > 0 && Clock::now() - seekNotedAt_ < kSeekNoteLinger;
    // A picture's notice (F12) stands in for the title a while.
    const std::string title = Clock::now() < noticeUntil_
                                  ? std::string(ProgramName()) + ": " + notice_
                                  : Title(ended_, seekNoted, recording_);
    if (title != title_) {
      sdl_.SDL_SetWindowTitle(window_, title.c_str());
      title_ = title;
    }
    ShowPointer(!Fullscreen() && Clock::now() - lastMotion_ < kPointerLinger);
    if (!changes_.Look(machine, cursorOn_).Empty() || redraw_) Draw(machine);
  }

  void PumpEvents(const pc::Machine& machine) {
    SDL_Event event;
    while (sdl_.SDL_PollEvent(&event) == 1) {
      switch (event.type) {
        case SDL_QUIT:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT:
          // Exposed, resized, shown again: draw anew at the next refresh.
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
          redraw_ = true;
          break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
          presenter_->DropTextures();
          redraw_ = true;
          break;
        case SDL_MOUSEMOTION:
          lastMotion_ = Clock::now();
          break;
        case SDL_KEYDOWN:
          KeyDown(event.key, machine);
          break;
        case SDL_TEXTINPUT:
          if (!ended_) AppendKeystrokesForText(event.text.text, keys_);
          break;
        default:
          break;
      }
    }
  }

  // F12, Alt+Enter and the machine's own keys belong to the player; every
  // other key goes to the PC, or, once the program has ended, is taken by
  // HeldKeyDown.
  void KeyDown(const SDL_KeyboardEvent& key, const pc::Machine& machine) {
    const SDL_Keycode code = key.keysym.sym;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    if (code == SDLK_F12 && !ctrl) {
      if (key.repeat == 0) Notice(SavePicture(machine, cursorOn_, ShownArea()), kNoticeLasts);
    } else if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
      if (key.repeat == 0) ToggleFullscreen();
    } else if (ended_) {
      HeldKeyDown(code, key.keysym.mod);
    } else if (const auto keystroke = KeystrokeForSdlKey(code, key.keysym.mod)) {
      keys_.push_back(*keystroke);
    }
  }

  // While the ended program's screen is held, Ctrl+Left and Ctrl+Home seek
  // (5 s back from the end, or to the start) and Ctrl+Right, with nothing
  // ahead, does nothing; every other key but a modifier dismisses the
  // window. Keys after a seek, before the run is made again, reach nobody,
  // as after a seek during the run.
  void HeldKeyDown(SDL_Keycode code, std::uint16_t modifiers) {
    if (heldSeek_) return;
    const std::optional<std::uint16_t> keystroke = KeystrokeForSdlKey(code, modifiers);
    if (keystroke == pc::kSeekBackKey || keystroke == pc::kSeekStartKey) {
      heldSeek_ = keystroke;
    } else if (keystroke != pc::kSeekAheadKey) {
      dismissed_ = dismissed_ || !IsModifierKey(code);
    }
  }

  // The window's 4:3 area, where it shows the picture.
  Size ShownArea() const {
    int width = 0;
    int height = 0;
    if (sdl_.SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0)
      return {kScaleUnit.width * 4, kScaleUnit.height * 4};
    const Rect area = AspectRect({width, height});
    return {area.width, area.height};
  }

  // `text` in the title for a while: the only sign a window gives that
  // a person sees.
  void Notice(std::string text, Clock::duration lasts) {
    notice_ = std::move(text);
    noticeUntil_ = Clock::now() + lasts;
  }

  bool Fullscreen() const { return (sdl_.SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN); }

  void ToggleFullscreen() {
    sdl_.SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }

  void ShowPointer(bool shown) {
    if (shown == pointerShown_) return;
    sdl_.SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    pointerShown_ = shown;
  }

  void Draw(const pc::Machine& machine) {
    redraw_ = false;
    pc::Render(machine, cursorOn_, picture_);
    presenter_->Present(picture_.pixels.data(), {picture_.width, picture_.height});
  }

  const SdlApi& sdl_;
  const bool fullscreen_;
  const int scale_;
  const std::string recording_;  // the recording's file name, "" when none is made
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool closed_ = false;
  bool ended_ = false;                     // the program has ended; the window holds its screen
  bool dismissed_ = false;                 // and a key has closed it
  std::optional<std::uint16_t> heldSeek_;  // or a seek key has ended the hold
  bool redraw_ = true;
  bool cursorOn_ = false;
  bool pointerShown_ = true;
  Clock::time_point lastMotion_;
  std::uint32_t seeksNoted_ = 0;  // the seeks told in the title so far
  Clock::time_point seekNotedAt_;
  std::string title_;
  std::string notice_;  // said in the title until noticeUntil_
  Clock::time_point noticeUntil_;
  ChangeTracker changes_;
  pc::Picture picture_;
  std::vector<std::uint16_t> keys_;
};

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// SDL with its video started; nullptr, with the reason in `why`, where no
// window a person would see can be opened.
const SdlApi* VideoSdl(std::string& why) {
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    why = "no display server (DISPLAY and WAYLAND_DISPLAY are not set)";
    return nullptr;
  }
  const SdlApi* sdl = LoadSdl(why);
  if (sdl == nullptr) return nullptr;
  // Ctrl-C stays the terminal's business, not a quit event of the window.
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a Wayland server, ask for X alone: SDL's other drivers open no
  // window a person sees.
  if (!IsSet("WAYLAND_DISPLAY")) sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (sdl->SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = sdl->SDL_GetError();
    sdl->SDL_Quit();
    return nullptr;
  }
  const char* driver = sdl->SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) == "offscreen" ||
      std::string_view(driver) == "dummy") {
    why = "SDL found no display server";
    sdl->SDL_Quit();
    return nullptr;
  }
  return sdl;
}

}  // namespace

// SDL's video stays started: the window that follows starts it again at
// no cost.
bool WindowPossible(std::string& why) { return VideoSdl(why) != nullptr; }

std::unique_ptr<pc::Display> MakeWindowDisplay(const HostOptions& options, std::string& why) {
  const SdlApi* sdl = VideoSdl(why);
  if (sdl == nullptr) return nullptr;
  auto window = std::make_unique<WindowDisplay>(*sdl, options);
  if (!window->OpenWindow(why)) return nullptr;
  return window;
}

}  // namespace host
