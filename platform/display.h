// What shows the virtual PC to a person: a window, a terminal, or nothing.
// The platform calls a display at every refresh (the start of a vertical
// retrace) with the machine as it is at that instant, and asks it for the
// keystrokes that the person typed. A display never changes the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace pc {

// Keys the PC acts on itself, as its BIOS did with Pause, rather than
// putting them in the keystroke buffer. A display gives them among the
// keystrokes; their scan code 0xFF is no key's.
constexpr std::uint16_t kPauseKey = 0xFF01;   // the machine stops until the next key
constexpr std::uint16_t kSlowerKey = 0xFF02;  // the machine a step slower
constexpr std::uint16_t kFasterKey = 0xFF03;  // a step faster
// The run shown 5 s earlier, 5 s later, or from its start (platform/session.h).
constexpr std::uint16_t kSeekBackKey = 0xFF04;
constexpr std::uint16_t kSeekAheadKey = 0xFF05;
constexpr std::uint16_t kSeekStartKey = 0xFF06;

class Display {
 public:
  virtual ~Display() = default;

  // A program selected a video mode (called after the switch).
  virtual void ModeSet(const Machine& state) { (void)state; }

  // Refresh number machine.refreshes begins: show the machine as it is.
  // The clock has already held emulated time to the wall clock when
  // Paced() is true.
  virtual void Show(const Machine& state) = 0;

  // Appends the keystrokes (scan code high, ASCII low, or one of the keys
  // above) that arrived since the last call, in arrival order.
  virtual void TakeKeys(std::vector<std::uint16_t>& keys) { (void)keys; }

  // True once the person asked to end the run (window closed, Ctrl-C);
  // `status` is then the exit status to end with.
  virtual bool EndRequested(int& status) const {
    (void)status;
    return false;
  }

  // The machine is paused: keep the person's screen alive (events, a
  // redraw) for about one refresh period of host time. By default, sleeps.
  virtual void Idle(const Machine& state);

  // True while a person sees the machine's screen (a window is open, the
  // terminal or the page shows it): DOS output routed by default then goes
  // to the screen rather than the host's standard output.
  virtual bool Visible() const { return false; }

  // True when emulated time must be held to the wall clock.
  virtual bool Paced() const { return false; }

  // The program has ended by itself with exit status `status`: keep its
  // last screen before the person until they dismiss it (the window and
  // the page do; others need not). A seek key that ends the hold instead
  // (kSeekBackKey, kSeekStartKey) is returned: the start-up takes it as
  // the PC takes it during the run; a display that seeks to any instant
  // calls SeekTo itself and returns nothing.
  virtual std::optional<std::uint16_t> KeepLastScreen(const Machine& state, int status) {
    (void)state;
    (void)status;
    return std::nullopt;
  }

  // The run ends: restore whatever the host needs (terminal modes, the
  // window). Called once, before the final text screen is written out.
  virtual void Finish(const Machine& state) { (void)state; }

  // Something the person should know, shown a few seconds where the
  // display has a place for it (the window's title).
  virtual void Notice(const std::string& text) { (void)text; }

  // A key or speed change typed after a seek replaced the run's future
  // from emulated time `at` (platform/rewind.h). By default a notice says
  // so: "a new run from 12.4 s".
  virtual void RunBranched(std::int64_t at);

  // True when the display has already left the final text screen where
  // the person sees it (so the platform need not write it out again).
  virtual bool ShowsFinalText() const { return false; }
};

// Something else that watches the machine at every refresh: snapshots,
// recordings, tests.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void Refresh(const Machine& state) = 0;
  // Just before a video mode switch (the machine still in the old mode).
  virtual void BeforeModeSwitch(const Machine& state) { (void)state; }
  // The program has ended; the machine as it was left.
  virtual void Exit(const Machine& state) { (void)state; }
  // A key or speed change typed after a seek replaced the run's future
  // from emulated time `at` (platform/rewind.h): what was made of the run
  // after `at` belongs to a run that is no more.
  virtual void RunBranched(std::int64_t at) { (void)at; }
};

}  // namespace pc
