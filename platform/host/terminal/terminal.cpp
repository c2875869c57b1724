// The terminal display: the machine drawn with 24-bit colour character
// cells on the terminal's alternate screen, the keyboard read from the same
// terminal in raw mode. Only the cells that changed since the last refresh
// are sent, so a still picture costs nothing. The terminal is always put
// back: on a normal end, a run-time error, Ctrl-C, SIGINT, SIGTERM and SIGHUP
// (each of which ends the run at the next refresh).
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/host/displays.h"
#include "platform/host/terminal/keyparse.h"
#include "platform/host/terminal/cells.h"
#include "platform/host/terminal/graphics.h"
#include "platform/host/terminal/system.h"
#include "platform/host/terminal/writer.h"
#include "platform/host/tty.h"

namespace host {

namespace {

constexpr int kInterruptStatus = 130;  // 128 + SIGINT, as a shell reports Ctrl-C

class TerminalDisplay final : public pc::Display {
 public:
  TerminalDisplay() {
    keyboard_ = isatty(STDIN_FILENO) && EnterRawMode(STDIN_FILENO);
    TakeSignals();
    // The alternate screen, no cursor, no line wrap (a cell written in the
    // last column must not scroll a small terminal).
    WriteOut("\x1b[?1049h\x1b[?25l\x1b[?7l");
    active_ = true;
  }

  ~TerminalDisplay() override { Restore(); }

  void Show(const pc::Machine& machine) override {
    const bool relayout = TakeResize() || !laidOut_ || machine.mode != shown_.mode;
    if (relayout) {
      Relayout(machine.mode);
    } else if (Unchanged(machine)) {
      return;
    }
    Remember(machine);
    // Synchronised update: the terminal shows the refresh whole (others
    // ignore the request).
    out_ = "\x1b[?2026h";
    const std::size_t start = out_.size();
    if (machine.mode == pc::kGraphicsMode && protocol_ != PixelProtocol::kNone) {
      DrawPixels(machine, relayout);
    } else {
      MakeCells(machine, writer_.layout(), scaler_.get(), cells_);
      writer_.Update(cells_, Cursor(machine), out_);
    }
    if (out_.size() == start) return;
    out_ += "\x1b[?2026l";
    WriteOut(out_, true);
  }

  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    if (!keyboard_) return;
    char buffer[256];
    bool arrived = false;
    while (const int count = ReadAvailable(buffer, sizeof buffer)) {
      parser_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)), keys, interrupted_);
      arrived = true;
    }
    // A lone escape still alone one refresh later is the Escape key.
    if (!arrived && parser_.Pending()) parser_.Flush(keys);
  }

  bool EndRequested(int& status) const override {
    if (interrupted_) {
      status = kInterruptStatus;
      return true;
    }
    if (const int signal = PendingEndSignal()) {
      status = 128 + signal;
      return true;
    }
    return false;
  }

  bool Paced() const override { return true; }

  void Finish(const pc::Machine&) override { Restore(); }

 private:
  struct Shown {
    std::uint8_t mode = 0;
    std::array<std::uint8_t, pc::kFrameSize> frame{};
    std::array<std::uint8_t, 768> dac{};
    std::array<std::uint8_t, pc::kTextSize> text{};
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
  };

  void Relayout(std::uint8_t mode) {
    size_ = QueryTerminalSize(STDOUT_FILENO);
    // A sixel picture moves the cursor below itself: it keeps off the last
    // row, so that the screen never scrolls.
    const bool sixel = mode == pc::kGraphicsMode && protocol_ == PixelProtocol::kSixel;
    const Layout layout =
        FitPicture(mode, size_.columns, sixel && size_.rows > 1 ? size_.rows - 1 : size_.rows);
    writer_.Relayout(size_.columns, layout);
    scaler_.reset();
    if (mode == pc::kGraphicsMode && layout.columns < pc::kScreenWidth) {
      scaler_ = std::make_unique<Downscaler>(pc::kScreenWidth, pc::kScreenHeight, layout.columns,
                                             2 * layout.rows);
    }
    laidOut_ = true;
  }

  // Mode 13h through a pixel protocol, over the cells of the layout: the
  // sixel picture at the terminal's own pixel size (the picture's when the
  // terminal does not say), the kitty picture scaled by the terminal.
  void DrawPixels(const pc::Machine& machine, bool relayout) {
    const Layout& layout = writer_.layout();
    if (relayout) {
      out_ += "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
      if (protocol_ == PixelProtocol::kKitty) AppendKittyDelete(out_);
    }
    out_ += "\x1b[?25l\x1b[" + std::to_string(layout.top + 1) + ";" +
            std::to_string(layout.left + 1) + "H";
    if (protocol_ == PixelProtocol::kKitty) {
      AppendKittyPicture(machine, layout.columns, layout.rows, out_);
    } else if (size_.width > 0 && size_.height > 0) {
      AppendSixelPicture(machine, layout.columns * (size_.width / size_.columns),
                         layout.rows * (size_.height / size_.rows), out_);
    } else {
      AppendSixelPicture(machine, pc::kScreenWidth, pc::kScreenHeight, out_);
    }
  }

  bool Unchanged(const pc::Machine& machine) const {
    if (machine.mode == pc::kGraphicsMode) {
      return machine.frame == shown_.frame && machine.dac == shown_.dac;
    }
    return machine.text == shown_.text && machine.cursorColumn == shown_.cursorColumn &&
           machine.cursorRow == shown_.cursorRow;
  }

  void Remember(const pc::Machine& machine) {
    shown_.mode = machine.mode;
    if (machine.mode == pc::kGraphicsMode) {
      shown_.frame = machine.frame;
      shown_.dac = machine.dac;
    } else {
      shown_.text = machine.text;
      shown_.cursorColumn = machine.cursorColumn;
      shown_.cursorRow = machine.cursorRow;
    }
  }

  // The console cursor in text mode, when it lies on the shown part.
  std::optional<ScreenWriter::Position> Cursor(const pc::Machine& machine) const {
    const Layout& layout = writer_.layout();
    if (machine.mode == pc::kGraphicsMode || machine.cursorColumn >= layout.columns ||
        machine.cursorRow >= layout.rows) {
      return std::nullopt;
    }
    return ScreenWriter::Position{machine.cursorColumn, machine.cursorRow};
  }

  void Restore() {
    if (!active_) return;
    active_ = false;
    // Ends a synchronised update cut short, removes a kitty picture, resets
    // colours, wrap and the cursor, and leaves the alternate screen.
    std::string out = "\x1b[?2026l";
    if (protocol_ == PixelProtocol::kKitty) AppendKittyDelete(out);
    WriteOut(out + "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
    RestoreTerminal();
    ReleaseSignals();
  }

  const PixelProtocol protocol_ = PixelProtocolNamed(std::getenv("LOADERS_TERMINAL_GRAPHICS"));
  bool keyboard_ = false;
  bool active_ = false;
  bool laidOut_ = false;
  bool interrupted_ = false;
  Shown shown_;
  TerminalSize size_;
  ScreenWriter writer_;
  std::unique_ptr<Downscaler> scaler_;
  std::vector<Cell> cells_;
  std::string out_;
  KeyParser parser_;
};

}  // namespace

std::unique_ptr<pc::Display> MakeTerminalDisplay(std::string& why) {
  if (!isatty(STDOUT_FILENO)) {
    why = "standard output is not a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) {
    why = "the terminal (TERM=dumb) cannot draw";
    return nullptr;
  }
  return std::make_unique<TerminalDisplay>();
}

}  // namespace host
