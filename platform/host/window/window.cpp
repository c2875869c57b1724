// The window display. SDL2, loaded at run time, shows mode 13h through the
// colour registers and text mode as a VGA draws it, both on the 4:3 shape
// of a CRT in a resizable window, enlarged by a whole factor with nearest
// pixels and then scaled smoothly, so that pixels stay crisp at any size
// (presenter.h). The window's keys become BIOS keystrokes; F12 saves a
// picture, Alt+Enter toggles full screen. The window opens when a program
// first selects mode 13h; until then the text screen goes to the terminal
// (or nowhere), as a text-only run needs no window.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/host/capture/png.h"
#include "platform/host/displays.h"
#include "platform/host/scale.h"
#include "platform/host/screen.h"
#include "platform/host/window/keys.h"
#include "platform/host/window/presenter.h"
#include "platform/host/window/sdl.h"
#include "platform/picture.h"

namespace host {
namespace {

constexpr Size kGraphicsSize{pc::kScreenWidth, pc::kScreenHeight};

const char* ProgramName() { return program_invocation_short_name; }

class WindowDisplay final : public pc::Display {
 public:
  explicit WindowDisplay(const SdlApi& sdl) : sdl_(sdl) {}
  ~WindowDisplay() override {
    CloseWindow();
    sdl_.SDL_Quit();
  }

  void ModeSet(const pc::Machine& machine) override {
    if (window_ == nullptr && !windowFailed_ && machine.mode == pc::kGraphicsMode) {
      OpenWindow(machine);
    }
    if (window_ == nullptr) Before().ModeSet(machine);
    redraw_ = true;
  }

  void Show(const pc::Machine& machine) override {
    if (window_ == nullptr) return Before().Show(machine);
    cursorOn_ = pc::CursorShown(machine.refreshes);
    PumpEvents(machine);
    if (!changes_.Look(machine, cursorOn_).Empty() || redraw_) Draw(machine);
  }

  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    if (window_ == nullptr) return Before().TakeKeys(keys);
    keys.insert(keys.end(), keys_.begin(), keys_.end());
    keys_.clear();
  }

  bool EndRequested(int& status) const override {
    if (window_ == nullptr) return before_ != nullptr && before_->EndRequested(status);
    if (closed_) status = 0;
    return closed_;
  }

  // Held to the wall clock in the terminal too: a program that waits for a
  // key there then sleeps instead of racing through emulated time.
  bool Paced() const override { return true; }

  void Finish(const pc::Machine& machine) override {
    if (before_ != nullptr) before_->Finish(machine);
    CloseWindow();
  }

  bool ShowsFinalText() const override { return before_ != nullptr && before_->ShowsFinalText(); }

 private:
  // The display before the window: the terminal when standard output is
  // one, else nothing. Made when first needed, so that a run that goes
  // straight to mode 13h never touches the terminal.
  pc::Display& Before() {
    if (before_ == nullptr) {
      std::string why;
      if (isatty(STDOUT_FILENO) == 1) before_ = MakeTerminalDisplay(why);
      if (before_ == nullptr) before_ = MakeNoDisplay();
    }
    return *before_;
  }

  void OpenWindow(const pc::Machine& machine) {
    SDL_Rect bounds{};
    Size desktop;
    if (sdl_.SDL_GetDisplayUsableBounds(0, &bounds) == 0) desktop = {bounds.w, bounds.h};
    const Size size = StartingWindowSize(desktop);
    window_ = sdl_.SDL_CreateWindow(ProgramName(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    size.width, size.height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) renderer_ = CreateRenderer(sdl_, window_);
    if (renderer_ == nullptr) {
      std::fprintf(stderr, "%s: no window: %s\n", ProgramName(), sdl_.SDL_GetError());
      CloseWindow();
      windowFailed_ = true;
      return;
    }
    presenter_ = std::make_unique<Presenter>(sdl_, renderer_);
    sdl_.SDL_SetWindowMinimumSize(window_, kGraphicsSize.width, kGraphicsSize.height);
    sdl_.SDL_StartTextInput();
    // The terminal's part is over: give it back as it was.
    if (before_ != nullptr) {
      before_->Finish(machine);
      before_.reset();
    }
  }

  void CloseWindow() {
    presenter_.reset();
    if (renderer_ != nullptr) sdl_.SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) sdl_.SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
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
        case SDL_KEYDOWN:
          KeyDown(event.key, machine);
          break;
        case SDL_TEXTINPUT:
          AppendKeystrokesForText(event.text.text, keys_);
          break;
        default:
          break;
      }
    }
  }

  // F12 and Alt+Enter belong to the window; every other key goes to the PC.
  void KeyDown(const SDL_KeyboardEvent& key, const pc::Machine& machine) {
    const SDL_Keycode code = key.keysym.sym;
    if (code == SDLK_F12) {
      if (key.repeat == 0) SavePicture(machine);
      return;
    }
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0) {
      if (key.repeat == 0) ToggleFullscreen();
      return;
    }
    if (const auto keystroke = KeystrokeForSdlKey(code, key.keysym.mod))
      keys_.push_back(*keystroke);
  }

  void ToggleFullscreen() {
    const bool fullscreen = (sdl_.SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    sdl_.SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }

  // The picture as the window shows it, into the first free NAME-NNN.png
  // of the current folder.
  void SavePicture(const pc::Machine& machine) const {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    for (int number = 1; number <= 999; ++number) {
      char name[64];
      std::snprintf(name, sizeof name, "%s-%03d.png", ProgramName(), number);
      const std::filesystem::path path = folder / name;
      if (std::filesystem::exists(path, error)) continue;
      if (WritePng(path.string(), pc::Render(machine, cursorOn_))) {
        std::fprintf(stderr, "%s: picture saved in %s\n", ProgramName(), path.c_str());
      } else {
        std::fprintf(stderr, "%s: cannot write %s\n", ProgramName(), path.c_str());
      }
      return;
    }
    std::fprintf(stderr, "%s: no free picture name in %s\n", ProgramName(), folder.c_str());
  }

  void Draw(const pc::Machine& machine) {
    redraw_ = false;
    pc::Render(machine, cursorOn_, picture_);
    presenter_->Present(picture_.pixels.data(), {picture_.width, picture_.height});
  }

  const SdlApi& sdl_;
  std::unique_ptr<pc::Display> before_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool windowFailed_ = false;
  bool closed_ = false;
  bool redraw_ = true;
  bool cursorOn_ = false;
  ChangeTracker changes_;
  pc::Picture picture_;
  std::vector<std::uint16_t> keys_;
};

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<pc::Display> MakeWindowDisplay(std::string& why) {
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
  return std::make_unique<WindowDisplay>(*sdl);
}

}  // namespace host
