// The choice of display, and the one switch between displays during a run:
// from the terminal (or nothing) to the window when the program first
// selects mode 13h.
#include "host/displays.h"

#include <unistd.h>

#include <cstdio>

#include "host/browser/browser.h"
#include "host/none/none.h"
#include "host/terminal/terminal.h"
#include "host/window/window.h"

namespace host {
namespace {

// Shows the machine in the terminal, or nowhere, until the program first
// selects mode 13h; from then on in a window, when one opens.
class WindowAtFirstGraphics final : public pc::Display {
 public:
  WindowAtFirstGraphics(const HostOptions& options, const char* program, bool openNow)
      : options_(options), program_(program) {
    if (openNow) OpenWindow();
  }

  void ModeSet(const pc::Machine& machine) override {
    if (window_ == nullptr && !windowFailed_ && machine.mode == pc::kGraphicsMode && OpenWindow() &&
        before_ != nullptr) {
      // The terminal's part is over: give it back as it was.
      before_->Finish(machine);
      before_.reset();
    }
    Current().ModeSet(machine);
  }
  void Show(const pc::Machine& machine) override { Current().Show(machine); }
  void TakeKeys(std::vector<std::uint16_t>& keys) override { Current().TakeKeys(keys); }
  bool EndRequested(int& status) const override {
    const pc::Display* shown = Shown();
    return shown != nullptr && shown->EndRequested(status);
  }
  void Idle(const pc::Machine& machine) override { Current().Idle(machine); }
  bool Visible() const override { return Shown() != nullptr && Shown()->Visible(); }
  // Held to the wall clock before the window too: a program that waits
  // for a key in the terminal then sleeps instead of racing through
  // emulated time.
  bool Paced() const override { return true; }
  std::optional<std::uint16_t> KeepLastScreen(const pc::Machine& machine, int status) override {
    return Current().KeepLastScreen(machine, status);
  }
  void Finish(const pc::Machine& machine) override {
    if (Shown() != nullptr) Current().Finish(machine);
  }
  bool ShowsFinalText() const override { return Shown() != nullptr && Shown()->ShowsFinalText(); }
  void Notice(const std::string& text) override { Current().Notice(text); }
  void RunBranched(std::int64_t at) override { Current().RunBranched(at); }

 private:
  bool OpenWindow() {
    std::string why;
    window_ = MakeWindowDisplay(options_, why);
    if (window_ == nullptr) {
      std::fprintf(stderr, "%s: no window: %s\n", program_, why.c_str());
      windowFailed_ = true;
    }
    return window_ != nullptr;
  }

  // The window, or the display before it: the terminal when standard
  // output is one, else nothing, made when first needed, so that a run
  // that goes straight to mode 13h never touches the terminal.
  pc::Display& Current() {
    if (window_ != nullptr) return *window_;
    if (before_ == nullptr) {
      std::string why;
      if (isatty(STDOUT_FILENO) == 1) before_ = MakeTerminalDisplay(why);
      if (before_ == nullptr) before_ = MakeNoDisplay();
    }
    return *before_;
  }

  // The display made so far, if any.
  const pc::Display* Shown() const { return window_ != nullptr ? window_.get() : before_.get(); }

  const HostOptions options_;
  const char* const program_;
  std::unique_ptr<pc::Display> window_;
  std::unique_ptr<pc::Display> before_;
  bool windowFailed_ = false;
};

// Started from a desktop, with no terminal to show text or take keys.
bool StartedFromDesktop() { return !isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO); }

}  // namespace

const std::vector<DisplayKind>& Displays() {
  static const std::vector<DisplayKind> displays = {
      {"", "", BrowserPossible,
       [] {
         std::string why;
         return BrowserPossible(why);
       },
       [](const HostOptions&, const char*, std::string&) { return MakeBrowserDisplay(); }},
      {"window", "no window", WindowPossible,
       [] {
         std::string why;
         return WindowPossible(why);
       },
       [](const HostOptions& options, const char* program,
          std::string&) -> std::unique_ptr<pc::Display> {
         return std::make_unique<WindowAtFirstGraphics>(options, program, StartedFromDesktop());
       }},
      {"terminal", "no terminal display", TerminalPossible,
       [] { return isatty(STDOUT_FILENO) == 1; },
       [](const HostOptions&, const char*, std::string& why) { return MakeTerminalDisplay(why); }},
      {"none", "", [](std::string&) { return true; }, [] { return true; },
       [](const HostOptions&, const char*, std::string&) { return MakeNoDisplay(); }},
  };
  return displays;
}

const DisplayKind* DisplayNamed(std::string_view name) {
  for (const DisplayKind& kind : Displays()) {
    if (!kind.name.empty() && kind.name == name) return &kind;
  }
  return nullptr;
}

std::string DisplayNames(std::string_view separator, std::string_view last) {
  std::vector<std::string_view> names;
  for (const DisplayKind& kind : Displays()) {
    if (!kind.name.empty()) names.push_back(kind.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() && !last.empty() ? last : separator;
    text += names[i];
  }
  return text;
}

bool ChosenDisplayPossible(const HostOptions& options, std::string& why) {
  const DisplayKind* asked = DisplayNamed(options.display);
  std::string reason;
  if (asked != nullptr && !asked->possible(reason))
    why = std::string(asked->lacking) + ": " + reason;
  return why.empty();
}

std::unique_ptr<pc::Display> ChooseDisplay(const HostOptions& options, const char* program) {
  const DisplayKind* asked = DisplayNamed(options.display);
  for (const DisplayKind& kind : Displays()) {
    std::string why;
    if (asked != nullptr ? &kind != asked : !kind.byDefault()) continue;
    if (std::unique_ptr<pc::Display> display = kind.make(options, program, why)) return display;
    std::fprintf(stderr, "%s: %s (%s)\n", program, std::string(kind.lacking).c_str(), why.c_str());
    break;
  }
  return MakeNoDisplay();
}

}  // namespace host
