// The terminal display: the machine drawn on the terminal's alternate
// screen as character cells in 24-bit colour (or the nearest of the 256
// colours where the terminal does not say it takes 24-bit), or as sixel or
// kitty pictures when asked for; the keyboard read from the same terminal
// in raw mode. Only what changed since the last refresh is sent, so a still
// picture costs nothing. For a while after a seek key or a speed key, the
// last row says where the run went or its speed, and while the machine is
// paused, that it is. The terminal is always put back (host/tty.h,
// signals.h): at the end of the run, on every signal that ends it, and
// while it is stopped.
#include "host/terminal/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/shared/machine_note.h"
#include "host/shared/screen.h"
#include "host/shared/signals.h"
#include "host/shared/tty.h"
#include "host/terminal/cells.h"
#include "host/terminal/graphics.h"
#include "host/terminal/keyparse.h"
#include "host/terminal/stream.h"
#include "host/terminal/writer.h"
#include "platform/clock.h"

namespace host {

namespace {

// The alternate screen, no cursor, no line wrap (a cell written in the last
// column must not scroll a small terminal); and back, the alternate screen
// cleared first: a terminal that grew meanwhile (tmux) would otherwise
// leave pieces of the last picture on the shell's screen.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";

// ESC 7 and ESC 8 (octal 033): save and restore the cursor and colours.
constexpr std::string_view kSaveCursor = "\0337";
constexpr std::string_view kRestoreCursor = "\0338";
constexpr std::chrono::seconds kNoteLinger{2};
constexpr std::chrono::seconds kNoticeLinger{5};  // a new run, a replay that differs: read

// A terminal says it takes 24-bit colour in COLORTERM; others get the
// nearest of the 256 colours that nearly all terminals have.
bool TrueColourTerminal() {
  const char* colours = std::getenv("COLORTERM");
  return colours != nullptr &&
         (std::strcmp(colours, "truecolor") == 0 || std::strcmp(colours, "24bit") == 0);
}

class TerminalDisplay final : public pc::Display {
 public:
  TerminalDisplay() {
    keyboard_ = isatty(STDIN_FILENO) && EnterRawMode(STDIN_FILENO);
    // Ends a synchronised update cut short and removes a kitty picture too.
    std::string leave = "\x1b[?2026l";
    if (protocol_ == PixelProtocol::kKitty) AppendKittyDelete(leave);
    EnterScreen(kEnterScreen, leave.append(kLeaveScreen));
    active_ = true;
  }

  ~TerminalDisplay() override { Restore(); }

  void Show(const pc::Machine& machine) override {
    const std::string note = NoteNow();
    const bool newNote = note != note_;
    // The picture drawn whole again takes the old note's place.
    const bool noteChanged = newNote && !note_.empty();
    note_ = note;
    const bool relayout = TakeRedraw() || !laidOut_ || machine.mode != laidOutMode_ || noteChanged;
    // The terminal's own cursor stands for the PC's (it blinks by itself).
    const bool changed = !changes_.Look(machine, machine.mode != pc::kGraphicsMode).Empty();
    if (relayout) {
      Relayout(machine.mode);
    } else if (!changed && !newNote) {
      return;
    }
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
    if (!note_.empty()) AppendNote();
    if (out_.size() == start) return;
    out_ += "\x1b[?2026l";
    WriteToTerminal(out_, true);
  }

  void TakeKeys(std::vector<std::uint16_t>& keys) override {
    if (!keyboard_) return;
    char buffer[256];
    bool arrived = false;
    while (const int count = ReadAvailable(buffer, sizeof buffer)) {
      parser_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)), keys);
      arrived = true;
    }
    // A lone escape still alone one refresh later is the Escape key.
    if (!arrived && parser_.Pending()) parser_.Flush(keys);
  }

  // Paused, the last row says so, and the picture follows a resize.
  void Idle(const pc::Machine& machine) override {
    Show(machine);
    pc::Display::Idle(machine);  // the rest of the period
  }

  bool Paced() const override { return true; }

  bool Visible() const override { return true; }

  void Finish(const pc::Machine&) override { Restore(); }

  // The last row says it a while, before the machine's own note.
  void Notice(const std::string& text) override {
    notice_ = text;
    noticeUntil_ = SeekClock::now() + kNoticeLinger;
  }

 private:
  // What the last row says now: for a while after a notice, that; for a
  // while after a seek key or a speed key, where the run went or its
  // speed; while paused, that it is.
  std::string NoteNow() {
    const SeekClock::time_point now = SeekClock::now();
    if (pc::clock.seeks != seeksNoted_) {
      seeksNoted_ = pc::clock.seeks;
      seekNoteUntil_ = now + kNoteLinger;
    }
    if (pc::clock.speedPercent != speedNoted_) {
      speedNoted_ = pc::clock.speedPercent;
      speedNoteUntil_ = now + kNoteLinger;
    }
    if (now < noticeUntil_) return notice_;
    const bool seek = now < seekNoteUntil_;
    const bool speedChanged = now < speedNoteUntil_;
    if (!seek && !speedChanged && !pc::clock.paused) return "";
    return MachineNote(seek, speedChanged || pc::clock.speedPercent != 100);
  }

  void Relayout(std::uint8_t mode) {
    size_ = QueryTerminalSize(STDOUT_FILENO);
    // A sixel picture moves the cursor below itself: it keeps off the last
    // row, so that the screen never scrolls.
    const bool sixel = mode == pc::kGraphicsMode && protocol_ == PixelProtocol::kSixel;
    // A text page that does not fit says so on the last row, until a
    // resize makes it fit.
    std::string notice = SizeNotice(mode, size_.columns, size_.rows);
    const bool keepLastRow = (sixel || !notice.empty()) && size_.rows > 1;
    const Layout layout =
        FitPicture(mode, size_.columns, keepLastRow ? size_.rows - 1 : size_.rows);
    writer_.Relayout(size_.columns, layout, {size_.rows - 1, std::move(notice)});
    scaler_.reset();
    if (mode == pc::kGraphicsMode) {
      scaler_ = std::make_unique<Downscaler>(pc::kScreenWidth, pc::kScreenHeight, layout.columns,
                                             2 * layout.rows);
    }
    laidOut_ = true;
    laidOutMode_ = mode;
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

  // The note on the last row, in reverse video, the cursor and colours
  // saved around it (ESC 7, ESC 8) so that the writer's knowledge of them
  // holds.
  void AppendNote() {
    out_ += kSaveCursor;
    out_ += "\x1b[";
    out_ += std::to_string(std::max(size_.rows, 1));
    out_ += ";1H\x1b[0;7m ";
    out_.append(note_, 0, static_cast<std::size_t>(std::max(size_.columns - 2, 0)));
    out_ += ' ';
    out_ += kRestoreCursor;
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
    RestoreTerminal();
  }

  const PixelProtocol protocol_ = PixelProtocolNamed(std::getenv("LOADERS_TERMINAL_GRAPHICS"));
  bool keyboard_ = false;
  bool active_ = false;
  bool laidOut_ = false;
  std::uint8_t laidOutMode_ = 0;
  ChangeTracker changes_;
  TerminalSize size_;
  ScreenWriter writer_{TrueColourTerminal()};
  std::unique_ptr<Downscaler> scaler_;
  std::vector<Cell> cells_;
  std::string out_;
  KeyParser parser_;
  using SeekClock = std::chrono::steady_clock;
  std::string note_;              // on the last row, "" when none is
  std::uint32_t seeksNoted_ = 0;  // the seeks told on the last row so far
  int speedNoted_ = pc::clock.speedPercent;
  SeekClock::time_point seekNoteUntil_;
  std::string notice_;
  SeekClock::time_point noticeUntil_;
  SeekClock::time_point speedNoteUntil_;
};

}  // namespace

bool TerminalPossible(std::string& why) {
  if (!isatty(STDOUT_FILENO)) {
    why = "standard output is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) {
    why = "the terminal (TERM=dumb) cannot draw";
    return false;
  }
  return true;
}

std::unique_ptr<pc::Display> MakeTerminalDisplay(std::string& why) {
  if (!TerminalPossible(why)) return nullptr;
  return std::make_unique<TerminalDisplay>();
}

}  // namespace host
