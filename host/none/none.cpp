// No display (--display=none): nothing is shown. When standard input is a
// terminal, what is typed there becomes keystrokes.
#include "host/none/none.h"

#include <unistd.h>

#include "host/shared/keymap.h"
#include "host/shared/tty.h"

namespace host {

namespace {

class NoDisplay final : public pc::Display {
 public:
  NoDisplay() { EnterRawMode(STDIN_FILENO); }

  void Show(const pc::Machine&) override {}

  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    char buffer[64];
    const int count = ReadAvailable(buffer, sizeof buffer);
    for (int i = 0; i < count; ++i) {
      if (auto key = KeystrokeForCharacter(static_cast<std::uint8_t>(buffer[i])))
        keys.push_back(*key);
    }
  }

  void Finish(const pc::Machine&) override { RestoreTerminal(); }
};

}  // namespace

std::unique_ptr<pc::Display> MakeNoDisplay() { return std::make_unique<NoDisplay>(); }

}  // namespace host
