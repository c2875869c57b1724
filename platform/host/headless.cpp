// The headless display: nothing is shown. When standard input is a
// terminal, what is typed there becomes keystrokes (Ctrl-C ends the run).
#include <unistd.h>

#include <csignal>

#include "platform/host/displays.h"
#include "platform/host/keymap.h"
#include "platform/host/tty.h"

namespace host {

namespace {

// A signal that ends the process puts the terminal back first.
void RestoreAndRaise(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

constexpr char kCtrlC = 3;
constexpr char kEscape = 27;

class NoDisplay final : public pc::Display {
 public:
  NoDisplay() {
    if (!EnterRawMode(STDIN_FILENO)) return;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RestoreAndRaise);
  }

  void Show(const pc::Machine&) override {}

  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    char buffer[64];
    const int count = ReadAvailable(buffer, sizeof buffer);
    for (int i = 0; i < count; ++i) {
      if (buffer[i] == kCtrlC) {
        interrupted_ = true;
      } else if (buffer[i] == kEscape) {
        keys.push_back(KeystrokeForKey(Key::kEscape));
      } else if (auto key = KeystrokeForCharacter(static_cast<std::uint8_t>(buffer[i]))) {
        keys.push_back(*key);
      }
    }
  }

  bool EndRequested(int& status) const override {
    if (interrupted_) status = 130;
    return interrupted_;
  }

  void Finish(const pc::Machine&) override { RestoreTerminal(); }

 private:
  bool interrupted_ = false;
};

}  // namespace

std::unique_ptr<pc::Display> MakeNoDisplay() { return std::make_unique<NoDisplay>(); }

}  // namespace host
